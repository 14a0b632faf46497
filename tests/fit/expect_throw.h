#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "errors/rv_exception.h"

namespace ZELM::testing {

// The what-text names every level of the thrown class, so comparing it with a freshly built error of
// the expected class and description checks both at once.
template <class E>
void expectThrowsExactly(const std::function<void()>& action, const char* description = NO_WHAT) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown";
    } catch (const ERVException& error) {
        EXPECT_EQ(std::string(error.what()), std::string(E(description).what()));
    }
}

} // namespace ZELM::testing
