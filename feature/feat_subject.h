#pragma once

#include "feature/subject.h"

namespace ZELM {

// Change notifications of a feature record: observers receive the new value and the change mask.
template <class T> class _FeatSubject : public Subject<T, unsigned short> {};

} // namespace ZELM
