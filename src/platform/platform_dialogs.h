// Platform services, dialogs and pop-ups: file selection and confirmation.
#pragma once

#include <string>
#include <vector>

namespace kvex {

// ---- file pop-up results ---------------------------------------------------------
enum : int {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
};
enum : int { VAL_LOAD_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_OK_BUTTON = 2 };

class DialogServices {
public:
    virtual ~DialogServices() = default;

    // pop-ups
    virtual int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                                const std::string& filter, const std::string& title, int buttonKind,
                                std::string* chosenPath) = 0;
    virtual int ConfirmPopup(const std::string& title, const std::string& question) = 0;
    // A confirmation whose two buttons carry their own texts; 1 for `yesText`, 0 otherwise.
    virtual int ChoicePopup(const std::string& title, const std::string& message,
                            const std::string& /*yesText*/, const std::string& /*noText*/) {
        return ConfirmPopup(title, message);
    }
    // A choice among `options` and a Cancel that Escape and closing give too: the index
    // of the option taken, or -1 for Cancel.
    virtual int OptionPopup(const std::string& title, const std::string& message,
                            const std::vector<std::string>& options) {
        if (options.empty()) return -1;
        return ConfirmPopup(title, message) == 1 ? 0 : -1;
    }
    // A message to read, with one button that closes it.
    virtual void InfoPopup(const std::string& title, const std::string& message) {
        ConfirmPopup(title, message);
    }
};

int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                    const std::string& filter, const std::string& title, int buttonKind,
                    std::string* chosenPath);
int ConfirmPopup(const std::string& title, const std::string& question);
int ChoicePopup(const std::string& title, const std::string& message, const std::string& yesText,
                const std::string& noText);
int OptionPopup(const std::string& title, const std::string& message,
                const std::vector<std::string>& options);
void InfoPopup(const std::string& title, const std::string& message);

}  // namespace kvex
