/*
 * Exercises the callback functors: free functions, member functions bound to a callee through a
 * non-const or const reference, equality by bound function and callee, and the throw from calling
 * an empty functor. Each test builds functors directly or with makeFunctor and checks either the
 * call's result or the callee's state afterwards.
 */
#include "platform/zelmutil/cb_functor.h"

#include <gtest/gtest.h>

namespace {

int twice(int x) {
    return 2 * x;
}
int thrice(int x) {
    return 3 * x;
}

struct Counter {
    int total = 0;
    void add(int x) { total += x; }
    void sub(int x) { total -= x; }
    int scaled(int x, int y) const { return total * x + y; }
    virtual ~Counter() = default;
    virtual double mix(double a, double b, double c) { return a + b + c + total; }
};

struct Derived : Counter {
    double mix(double a, double b, double c) override { return a * b * c; }
};

TEST(CBFunctor, CallsPlainAndMemberFunctions) {
    CBFunctor1wRet<int, int> plain(&twice);
    EXPECT_EQ(plain(21), 42);

    Counter counter;
    CBFunctor1<int> add(counter, &Counter::add);
    add(5);
    add(2);
    EXPECT_EQ(counter.total, 7);

    const Counter& view = counter;
    CBFunctor2wRet<int, int, int> scaled(view, &Counter::scaled);
    // counter.total is 7 after the two adds, so scaled(2, 1) gives 7 * 2 + 1 = 15; binding through
    // the const reference reaches the const member.
    EXPECT_EQ(scaled(2, 1), 15);

    Derived derived;
    CBFunctor3wRet<double, double, double, double> mix = makeFunctor(derived, &Counter::mix);
    // The member pointer names Counter::mix but the callee is a Derived, so Derived::mix runs: 2 *
    // 3 * 4 = 24 rather than 2 + 3 + 4 + 0 = 9.
    EXPECT_EQ(mix(2, 3, 4), 24); // virtual dispatch on the callee
}

TEST(CBFunctor, EqualWhenSameFunctionOnSameCallee) {
    Counter a;
    Counter b;
    EXPECT_EQ(CBFunctor1<int>(a, &Counter::add), CBFunctor1<int>(a, &Counter::add));
    EXPECT_NE(CBFunctor1<int>(a, &Counter::add), CBFunctor1<int>(b, &Counter::add));
    EXPECT_NE(CBFunctor1<int>(a, &Counter::add), CBFunctor1<int>(a, &Counter::sub));
    using IntToInt = CBFunctor1wRet<int, int>;
    EXPECT_EQ(IntToInt(&twice), makeFunctor(&twice));
    EXPECT_NE(IntToInt(&twice), IntToInt(&thrice));
    // Two default-built functors compare equal, while an empty one differs from a bound one.
    EXPECT_EQ(CBFunctor1<int>(), CBFunctor1<int>());
    EXPECT_NE(CBFunctor1<int>(), CBFunctor1<int>(a, &Counter::add));

    // Comparing through a base-class reference checks that equality still sees the bound function
    // and callee.
    const CBFunctorBase& base = CBFunctor1<int>(a, &Counter::add);
    EXPECT_TRUE(base == CBFunctor1<int>(a, &Counter::add));
}

TEST(CBFunctor, UnboundFunctorRaises) {
    CBFunctor1<int> none;
    EXPECT_FALSE(none);
    EXPECT_THROW(none(1), std::bad_function_call);
}

} // namespace
