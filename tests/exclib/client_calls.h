#pragma once

// Shared by the client tests, each compiled once per library build (narrow, and wide with ZELM_UNICODE).

#include <functional>
#include <string>

// Suite names carry the build, so the narrow and the wide run stay apart in ctest.
#ifdef ZELM_UNICODE
#define CLIENT_SUITE(name) name##Wide
#else
#define CLIENT_SUITE(name) name##Narrow
#endif
// INSTANTIATE_TEST_SUITE_P pastes its suite name unexpanded; this passes CLIENT_SUITE(...) on expanded.
#define CLIENT_INSTANTIATE(prefix, suite, ...) INSTANTIATE_TEST_SUITE_P(prefix, suite, __VA_ARGS__)

namespace client {

// The lines in which the root reports the calls made by a constructor (see recordedCalls).
inline std::string inserted(const std::string& level) {
    return "insertClass " + level;
}

// A detail text of the build's own text type, given as UTF-8.
inline std::string textDetail(const std::string& utf8) {
#ifdef ZELM_UNICODE
    return "wtext \"" + utf8 + '"';
#else
    return "text \"" + utf8 + '"';
#endif
}

inline std::string intDetail(int value) {
    return "int " + std::to_string(value);
}

inline std::string processed(const std::string& name, int code) {
    return "process " + name + ' ' + std::to_string(code);
}

using Raise = void (*)();
using CatchCheck = bool (*)(const std::function<void()>&);

template <class Caught> bool caughtAs(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const Caught&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace client
