/*
 * Records, for tests, the (mask, value) pairs that a record's subject sends. listenTo attaches an
 * observer bound to onChange, which appends each notification to events in the order it arrives.
 */
#pragma once

#include <utility>
#include <vector>

#include "feature/feat_common.h"

namespace ZELM::test {

// Records every change notification of a record, in order.
struct ChangeRecorder {
    using Event = std::pair<unsigned short, double>;

    void onChange(Subject<double, unsigned short>*, double value, unsigned short mask) {
        events.emplace_back(mask, value);
    }
    Subject<double, unsigned short>::Observer observer() {
        return Subject<double, unsigned short>::Observer(*this, &ChangeRecorder::onChange);
    }
    // The default mask has all sixteen bits set.
    void listenTo(_FeatCommon<double>& record, unsigned short mask = 0xFFFF) {
        record.getSubject().attach(observer(), mask);
    }

    std::vector<Event> events;
};

} // namespace ZELM::test
