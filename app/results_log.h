#pragma once

#include <ctime>
#include <filesystem>
#include <string>

class UserInterface;

// The results log: a text file of entries, each a line of 80 '-' and the entry's text, every line end
// written as CR LF. The file is opened and closed per entry, so it is complete on disk after each one.
class ResultsLog {
public:
    // The log starts as "Orbisk.log" in the given folder (the working directory at start-up); with no
    // folder it has no path, and the first entry asks the user for a file.
    ResultsLog(UserInterface& ui, const std::filesystem::path& folder);

    const std::string& path() const { return path_; }

    // Appends one entry. With no path the user is asked for one first; a path chosen there starts the
    // file afresh. When the entry cannot be written the user is told, once until an entry gets through
    // again or the path changes, and the caller goes on.
    void write(const std::string& text);

    // Text from outside the program (a file name) with its control characters replaced by '?', so that
    // it cannot break a line and forge an entry of its own.
    static std::string plainText(std::string text);

    // "Change Log File": on Yes and a chosen file, later entries go there (appended).
    void change();
    // "Clear Current Log File": on Yes the file is emptied and gets a new start entry.
    void clear();

    void writeStartEntry();

    // "Orbisk started at <hour without leading zero>:<minutes>  <locale date>.\r\n"
    static std::string startEntryText(const std::tm& localTime);
    // The bytes of one entry as they go to the file.
    static std::string entryBytes(const std::string& text);

private:
    void reportFailure(int error);

    UserInterface& ui_;
    std::string path_;
    bool failureTold_ = false;
};
