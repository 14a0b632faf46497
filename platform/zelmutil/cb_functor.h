#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

// Callback functors that remember what they call, so two of them can be compared: the observer lists
// find an entry again by the function and the callee it was attached with (std::function cannot
// compare). A functor wraps either a plain function or a member function on an object that it does not
// own; the caller keeps the object alive while the functor is in use.

class CBFunctorBase {
public:
    // True when a function is bound.
    explicit operator bool() const noexcept { return bound_; }

    // Same function (plain or member) on the same callee.
    friend bool operator==(const CBFunctorBase& a, const CBFunctorBase& b) noexcept;

protected:
    using PlainFunction = void (*)();

    class AnyClass;
    static constexpr std::size_t MEMBER_SIZE = sizeof(void(AnyClass::*)());

    CBFunctorBase() noexcept = default;
    explicit CBFunctorBase(PlainFunction function) noexcept
        : function_(function), bound_(function != nullptr) {}

    template <class Member>
    CBFunctorBase(void* callee, Member member) noexcept : callee_(callee), bound_(member != nullptr) {
        static_assert(std::is_member_function_pointer_v<Member> && sizeof(Member) <= MEMBER_SIZE);
        std::memcpy(member_, &member, sizeof member);
    }

    template <class Member> Member memberFunction() const noexcept {
        Member member;
        std::memcpy(&member, member_, sizeof member);
        return member;
    }

    void* callee_ = nullptr;
    PlainFunction function_ = nullptr;
    alignas(std::max_align_t) unsigned char member_[MEMBER_SIZE] = {};
    bool bound_ = false;
};

// A functor called with Args and returning RT. Calling an unbound functor raises std::bad_function_call.
template <class RT, class... Args> class CBFunctorN : public CBFunctorBase {
public:
    CBFunctorN() noexcept = default;

    // A plain function.
    CBFunctorN(RT (*function)(Args...)) noexcept
        : CBFunctorBase(reinterpret_cast<PlainFunction>(function)), thunk_(&plainThunk) {}

    // A member function called on `callee`, which may be const when the member is.
    template <class Callee, class Member>
        requires std::is_member_function_pointer_v<Member>
    CBFunctorN(Callee& callee, Member member) noexcept
        : CBFunctorBase(const_cast<void*>(static_cast<const void*>(std::addressof(callee))), member),
          thunk_(&memberThunk<Callee, Member>) {}

    RT operator()(Args... args) const {
        if (thunk_ == nullptr)
            throw std::bad_function_call();
        return thunk_(*this, std::forward<Args>(args)...);
    }

private:
    using Thunk = RT (*)(const CBFunctorN&, Args...);

    static RT plainThunk(const CBFunctorN& self, Args... args) {
        const auto function = reinterpret_cast<RT (*)(Args...)>(self.function_);
        return function(std::forward<Args>(args)...);
    }

    template <class Callee, class Member> static RT memberThunk(const CBFunctorN& self, Args... args) {
        Callee* const callee = static_cast<Callee*>(self.callee_);
        return (callee->*self.template memberFunction<Member>())(std::forward<Args>(args)...);
    }

    Thunk thunk_ = nullptr;
};

template <class P1> using CBFunctor1 = CBFunctorN<void, P1>;
template <class P1, class RT> using CBFunctor1wRet = CBFunctorN<RT, P1>;
template <class P1, class P2> using CBFunctor2 = CBFunctorN<void, P1, P2>;
template <class P1, class P2, class RT> using CBFunctor2wRet = CBFunctorN<RT, P1, P2>;
template <class P1, class P2, class P3> using CBFunctor3 = CBFunctorN<void, P1, P2, P3>;
template <class P1, class P2, class P3, class RT> using CBFunctor3wRet = CBFunctorN<RT, P1, P2, P3>;

// Functors typed after the function they wrap.
template <class RT, class... Args> CBFunctorN<RT, Args...> makeFunctor(RT (*function)(Args...)) noexcept {
    return CBFunctorN<RT, Args...>(function);
}
template <class Callee, class RT, class Class, class... Args>
CBFunctorN<RT, Args...> makeFunctor(Callee& callee, RT (Class::*member)(Args...)) noexcept {
    return CBFunctorN<RT, Args...>(callee, member);
}
template <class Callee, class RT, class Class, class... Args>
CBFunctorN<RT, Args...> makeFunctor(Callee& callee, RT (Class::*member)(Args...) const) noexcept {
    return CBFunctorN<RT, Args...>(callee, member);
}

// The system's code lives in ZELM and names the family from there too.
namespace ZELM {
using ::CBFunctor1;
using ::CBFunctor1wRet;
using ::CBFunctor2;
using ::CBFunctor2wRet;
using ::CBFunctor3;
using ::CBFunctor3wRet;
using ::CBFunctorBase;
using ::CBFunctorN;
using ::makeFunctor;
} // namespace ZELM
