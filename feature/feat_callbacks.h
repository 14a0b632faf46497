#pragma once

#include "feature/feat_intermediate_result.h"
#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

// Observer of a record's result points: the member function receives (subject, entity, mask). The
// object is not owned and must stay attached no longer than it lives.
template <class T, class Callee>
typename _FeatIntermediateResult<T>::Observer
bindResultObserver(Callee& object, void (Callee::*member)(Subject<_GeoEntity<T>*, unsigned short>*,
                                                          _GeoEntity<T>*, unsigned short)) {
    return typename _FeatIntermediateResult<T>::Observer(object, member);
}

// One-argument callback calling a member function of the object, e.g. a visitor for forEachPoint.
template <class Arg, class Callee>
CBFunctor1<Arg> bindMemberCallback(Callee& object, void (Callee::*member)(Arg)) {
    return CBFunctor1<Arg>(object, member);
}

} // namespace ZELM
