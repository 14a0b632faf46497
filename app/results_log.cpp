/*
 * Keeps the results log on disk: each entry is a separator line and its text, with line ends
 * rewritten to CR LF, written through a fresh open and close. With an empty path the first write
 * asks the user and truncates the chosen file; later writes append. A failed write reaches the
 * user through one message until an entry succeeds or the path changes. Clearing and the start
 * entry go through the same write.
 */
#include "app/results_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "app/c_locale_text.h"
#include "app/user_interface.h"

namespace {

constexpr char kSeparator[] =
    "--------------------------------------------------------------------------------";
constexpr char kLogFilter[] = "Log Files (*.log)|*.log||";

// A line feed becomes CR LF whether or not a carriage return precedes it.
void appendWithCrLf(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF is dropped here so that the LF below writes it back once:
        // "a\r\nb" and "a\nb" both give "a\r\nb"; a lone CR is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
}

std::string formatTime(const char* format, const std::tm& time) {
    char buffer[128];
    // strftime gives 0 when the text would not fit in 128 bytes, so the result is then empty
    // rather than cut short.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, length);
}

} // namespace

ResultsLog::ResultsLog(UserInterface& ui, const std::filesystem::path& folder)
    : ui_(ui), path_(folder.empty() ? std::string() : cFormat("%s/Orbisk.log", folder.string().c_str())) {}

std::string ResultsLog::entryBytes(const std::string& text) {
    std::string bytes;
    // Room for the separator (sizeof counts its terminator), its CR LF, the text and one added CR
    // per eight bytes; only a hint, so more line feeds just grow the string.
    bytes.reserve(sizeof kSeparator + 2 + text.size() + text.size() / 8);
    appendWithCrLf(bytes, kSeparator);
    bytes += "\r\n";
    appendWithCrLf(bytes, text);
    return bytes;
}

void ResultsLog::write(const std::string& text) {
    std::ios::openmode mode = std::ios::binary | std::ios::app;
    if (path_.empty()) {
        SaveFileRequest request{
            "Please specify the log file for saving test results...", kLogFilter, "log", {}, true};
        const std::optional<std::filesystem::path> chosen = ui_.chooseFileToSave(request);
        if (!chosen) {
            return;
        }
        path_ = chosen->string();
        failureTold_ = false;
        mode = std::ios::binary | std::ios::trunc;
    }
    // Cleared first so that a failure which sets no errno is told with the generic reason, not a
    // stale one.
    errno = 0;
    std::ofstream file(path_, mode);
    if (!file) {
        reportFailure(errno);
        return;
    }
    const std::string bytes = entryBytes(text);
    errno = 0;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure while flushing the last bytes also sets failbit.
    file.close();
    if (file.fail()) {
        reportFailure(errno);
        return;
    }
    failureTold_ = false;
}

// Told once, not at every entry of a command that logs much; the commands go on without the log.
void ResultsLog::reportFailure(int error) {
    if (failureTold_) {
        return;
    }
    failureTold_ = true;
    const std::string reason = error != 0 ? std::strerror(error) : "the file could not be written";
    ui_.messageBox("The results log " + path_ + " cannot be written: " + reason, kApplicationTitle,
                   MessageButtons::Ok);
}

std::string ResultsLog::plainText(std::string text) {
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return text;
}

void ResultsLog::change() {
    const std::string question =
        cFormat("Current log file is \"%s\". Click \"Yes\" to change.", path_.c_str());
    if (ui_.messageBox(question, kApplicationTitle, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    SaveFileRequest request{"", kLogFilter, "log", path_, false};
    if (const std::optional<std::filesystem::path> chosen = ui_.chooseFileToSave(request)) {
        path_ = chosen->string();
        failureTold_ = false;
    }
}

void ResultsLog::clear() {
    const std::string question = cFormat("Clear current log file - \"%s\"?", path_.c_str());
    if (ui_.messageBox(question, kApplicationTitle, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    { std::ofstream truncate(path_, std::ios::binary | std::ios::trunc); }
    writeStartEntry();
}

std::string ResultsLog::startEntryText(const std::tm& localTime) {
    // "%-H" is glibc's hour without a leading zero.
    return "Orbisk started at " + formatTime("%-H:%M  ", localTime) + formatTime("%x", localTime) + ".\r\n";
}

void ResultsLog::writeStartEntry() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    write(startEntryText(local));
}
