#pragma once

#include <algorithm>
#include <vector>

#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

// Observer list keyed by callback identity: one entry per observer, carrying the union of the event
// bits it asked for. Observers are called synchronously, in the order they were first attached.
template <class T, class M> class Subject {
public:
    using Observer = CBFunctor3<Subject<T, M>*, T, M>;

    struct Entry {
        Observer observer;
        M mask;
    };

    Subject() = default;
    // A copied record starts without observers, so neither copies nor assignments carry them over.
    Subject(const Subject&) {}
    Subject& operator=(const Subject&) { return *this; }
    virtual ~Subject() = default;

    virtual void attach(const Observer& observer, M mask) {
        auto entry = find(observer);
        if (entry != entries_.end()) {
            entry->mask = static_cast<M>(entry->mask | mask);
            return;
        }
        entries_.push_back(Entry{observer, mask});
    }

    virtual void detach(const Observer& observer, M mask) {
        auto entry = find(observer);
        if (entry == entries_.end()) {
            return;
        }
        entry->mask = static_cast<M>(entry->mask & static_cast<M>(~mask));
        if (entry->mask == 0) {
            std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer; });
        }
    }

    virtual void notify(T value, M mask) {
        for (const Entry& entry : entries_) {
            if ((entry.mask & mask) != 0) {
                entry.observer(this, value, mask);
            }
        }
    }

    const std::vector<Entry>& entries() const { return entries_; }

private:
    typename std::vector<Entry>::iterator find(const Observer& observer) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.observer == observer; });
    }

    std::vector<Entry> entries_;
};

} // namespace ZELM
