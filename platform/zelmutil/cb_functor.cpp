/*
 * Compares two functors field by field, including the raw bytes of any stored member function.
 */
#include "platform/zelmutil/cb_functor.h"

bool operator==(const CBFunctorBase& a, const CBFunctorBase& b) noexcept {
    return a.bound_ == b.bound_ && a.callee_ == b.callee_ && a.function_ == b.function_ &&
           std::memcmp(a.member_, b.member_, CBFunctorBase::MEMBER_SIZE) == 0;
}
