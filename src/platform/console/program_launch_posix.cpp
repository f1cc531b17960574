/*
 * Cuts a command line into words and tests whether a path can be run.
 */
#include "platform/console/program_launch_posix.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kvex {

std::vector<std::string> SplitCommand(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // any marks a word as begun even while empty, so "" gives an empty word and a run of blanks
    // gives none.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

bool Executable(const std::string& path) {
    struct stat st {};
    // Directories can carry the execute bit too, hence the regular-file test.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace kvex
