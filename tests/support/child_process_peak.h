#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orbisk_test {

// What a piece of work did in a child process of its own: the text it reported, and how far the child's
// peak resident memory rose above its resident memory when the work began.
struct ChildRun {
    bool finished = false; // the child ran to its end and reported
    std::string report;
    long peakGrowthKiB = 0;
};

namespace child_process_detail {

// A field of /proc/self/status in KiB, or -1.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = -1;
    while (status >> name) {
        if (name == std::string(field) + ":") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

} // namespace child_process_detail

// Runs `work` (returning a text) in a forked child. The child's peak is reset when the work begins, so the
// memory that the parent had and the child shares does not count; what the work keeps or drops counts.
template <class Work> ChildRun runInChild(Work work) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from what is resident now
        const long before = child_process_detail::statusKiB("VmRSS");
        const std::string report = work();
        const long peak = child_process_detail::statusKiB("VmHWM");
        const std::string message = std::to_string(peak - before) + "\n" + report;
        for (std::size_t sent = 0; sent < message.size();) {
            const ssize_t n = ::write(channel[1], message.data() + sent, message.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char block[256];
    for (ssize_t n; (n = ::read(channel[0], block, sizeof block)) > 0;)
        message.append(block, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ChildRun run;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    const std::size_t lineEnd = message.find('\n');
    if (lineEnd == std::string::npos)
        return run;
    run.finished = true;
    run.peakGrowthKiB = std::strtol(message.substr(0, lineEnd).c_str(), nullptr, 10);
    run.report = message.substr(lineEnd + 1);
    return run;
}

} // namespace orbisk_test
