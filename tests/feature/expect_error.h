#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "errors/rv_exception.h"

namespace ZELM::test {

// The error a case expects, built lazily so its what-text comes from the exception tree itself.
template <class Error> std::function<void()> raises(const char* description = NO_WHAT) {
    return [description] { throw Error(description); };
}

// Compares the exact class and the exact what-text of the error raised by `action` with `expected`'s.
inline void expectSameError(const std::function<void()>& action, const std::function<void()>& expected) {
    std::string expectedText;
    const std::type_info* expectedType = nullptr;
    try {
        expected();
    } catch (const ERVException& e) {
        expectedText = e.what();
        expectedType = &typeid(e);
    }
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const ERVException& e) {
        EXPECT_EQ(typeid(e), *expectedType);
        EXPECT_EQ(std::string(e.what()), expectedText);
    }
}

} // namespace ZELM::test
