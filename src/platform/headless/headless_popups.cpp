// Pop-ups that answer from the test's script.
#include "platform/headless/headless_impl.h"

namespace kvex {

using namespace headless_detail;

// ---- pop-ups ------------------------------------------------------------------------------------

void HeadlessProvider::scriptFileSelect(int result, const std::string& path) {
    // Answers queue up and are used once each, in the order they were scripted.
    fileScript_.emplace_back(result, path);
}
void HeadlessProvider::scriptConfirm(int answer, double openSeconds) {
    confirmScript_.emplace_back(answer, openSeconds);
}

int HeadlessProvider::FileSelectPopup(const std::string& directory, const std::string& defaultName,
                                      const std::string& filter, const std::string& title,
                                      int buttonKind, std::string* chosenPath) {
    PopupCall call;
    call.kind = "file";
    call.title = title;
    call.directory = directory;
    call.defaultName = defaultName;
    call.filter = filter;
    call.buttonKind = buttonKind;
    call.time = now_;
    // The call is recorded before an answer is sought, so a pop-up with no scripted answer shows
    // up as well.
    popups_.push_back(call);
    // With no answer left, the dialog behaves as if cancelled and the path is cleared.
    if (fileScript_.empty()) {
        if (chosenPath) chosenPath->clear();
        return VAL_NO_FILE_SELECTED;
    }
    // The binding holds a copy, so the entry can be erased and path changed below.
    auto [result, path] = fileScript_.front();
    fileScript_.erase(fileScript_.begin());
    if (result == VAL_NO_FILE_SELECTED) {
        if (chosenPath) chosenPath->clear();
        return result;
    }
    // As a real dialog does: a name typed without a suffix gets the filter's one.
    if (buttonKind != VAL_LOAD_BUTTON) {
        const std::string named = WithDefaultSuffix(path, FilterSuffix(filter));
        if (named != path) {
            path = named;
            // The scripted result was meant for the name without its suffix, so whether the file
            // exists is checked again for the full name.
            result = GetFileInfo(path, nullptr) == 1 ? VAL_EXISTING_FILE_SELECTED
                                                     : VAL_NEW_FILE_SELECTED;
        }
    }
    if (chosenPath) *chosenPath = path;
    return result;
}

int HeadlessProvider::ConfirmPopup(const std::string& title, const std::string& question) {
    PopupCall call;
    call.kind = "confirm";
    call.title = title;
    call.question = question;
    call.time = now_;
    popups_.push_back(call);
    if (confirmScript_.empty()) return 0;
    const auto [a, open] = confirmScript_.front();
    // The answer is removed before time runs, because a pop-up opened meanwhile must take the next
    // one.
    confirmScript_.erase(confirmScript_.begin());
    // Time passes while the pop-up is open; the recorded call keeps the moment it opened.
    if (open > 0) runFor(open);
    return a != 0 ? 1 : 0;
}

int HeadlessProvider::OptionPopup(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& options) {
    PopupCall call;
    call.kind = "option";
    call.title = title;
    call.question = message;
    call.time = now_;
    popups_.push_back(call);
    // Without a script the first option is chosen, or -1 if there are none.
    if (confirmScript_.empty()) return options.empty() ? -1 : 0;
    // Option answers come from the same queue as ConfirmPopup's, so script both in the order they
    // will open.
    const auto [a, open] = confirmScript_.front();
    confirmScript_.erase(confirmScript_.begin());
    if (open > 0) runFor(open);
    // With three options, 0 to 2 are passed on and an answer of 3 becomes -1.
    return a >= 0 && a < static_cast<int>(options.size()) ? a : -1;
}

}  // namespace kvex
