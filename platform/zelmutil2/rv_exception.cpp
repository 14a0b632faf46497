/*
 * Builds the message of every ERVException from the calls that the constructors of derived classes
 * report. Each call is recorded with its kind and its text or number, and the message is composed
 * again after every call, so what() reflects all calls made so far. Class names come from the
 * runtime type at the moment of the call, which inside a constructor is the class being
 * constructed.
 */
#include "platform/zelmutil2/rv_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace ZELM {

namespace {

// The unqualified name of the class whose constructor is running (its vtable is the one in force).
std::string levelName(const ERVException& self) {
    // typeid on a polymorphic object under construction yields the class whose constructor is
    // running. So ERVDLLException's constructor records "ERVDLLException" even for an
    // ERVDLLWrongVersion.
    const char* mangled = typeid(self).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // If demangling fails, the mangled name is used as it stands, still cut after its last "::".
    const std::string_view full = status == 0 ? std::string_view(demangled.get()) : std::string_view(mangled);
    const auto scope = full.rfind("::");
    return std::string(scope == std::string_view::npos ? full : full.substr(scope + 2));
}

void appendUtf8(std::string& out, char32_t c) {
    // Values past U+10FFFF and surrogate values become U+FFFD, so every output is valid UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two-byte example: U+00E9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// what() is narrow in every build, so wide details are kept as UTF-8 (wchar_t holds UTF-32 here).
std::string toUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::string quoted(const std::string& text) {
    return '"' + text + '"';
}

} // namespace

// With no calls recorded yet, the message is just "ERVException".
ERVException::ERVException() {
    composeMessage();
}

ERVException::~ERVException() = default;

const char* ERVException::what() const noexcept {
    // The pointer lasts until the next recorded call rebuilds message_.
    return message_.c_str();
}

std::vector<std::string> ERVException::recordedCalls() const {
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const Call& call : calls_) {
        switch (call.kind) {
        case CallKind::insertClass:
            lines.push_back("insertClass " + call.text);
            break;
        case CallKind::text:
            lines.push_back("text " + quoted(call.text));
            break;
        case CallKind::wideText:
            lines.push_back("wtext " + quoted(call.text));
            break;
        case CallKind::number:
            lines.push_back("int " + std::to_string(call.number));
            break;
        case CallKind::process:
            lines.push_back("process " + call.text + ' ' + std::to_string(call.number));
            break;
        }
    }
    return lines;
}

void ERVException::_insertClass(ERVException& self) {
    self.record({CallKind::insertClass, levelName(self), 0});
}

void ERVException::_processException(ERVException& self, int messageCode) {
    self.record({CallKind::process, levelName(self), messageCode});
}

void ERVException::_addDescriptionSpecific(std::string detail) {
    record({CallKind::text, std::move(detail), 0});
}

void ERVException::_addDescriptionSpecific(std::wstring detail) {
    record({CallKind::wideText, toUtf8(detail), 0});
}

void ERVException::_addDescriptionSpecific(int detail) {
    record({CallKind::number, {}, detail});
}

void ERVException::record(Call call) {
    calls_.push_back(std::move(call));
    // Composing again after each call keeps what() current at every stage of construction.
    composeMessage();
}

// Levels in construction order, the processed class last, then the code and the details.
void ERVException::composeMessage() {
    std::string levels = "ERVException";
    std::string code;
    std::string details;
    for (const Call& call : calls_) {
        switch (call.kind) {
        case CallKind::insertClass:
            levels += " > " + call.text;
            break;
        case CallKind::process:
            levels += " > " + call.text;
            // A later process call replaces the code, and each process call also adds its class as
            // a level.
            code = ": message " + std::to_string(call.number);
            break;
        case CallKind::text:
        case CallKind::wideText:
            // For an ERVDLLWrongVersion built from "lib" and 42, the result is "ERVException >
            // ERVDLLException > ERVDLLWrongVersion: message 17001 (details: "lib", 42)".
            details += (details.empty() ? "" : ", ") + quoted(call.text);
            break;
        case CallKind::number:
            details += (details.empty() ? "" : ", ") + std::to_string(call.number);
            break;
        }
    }
    message_ = levels + code + (details.empty() ? "" : " (details: " + details + ")");
}

} // namespace ZELM
