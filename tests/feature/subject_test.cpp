/*
 * Tests Subject's observer list through small listeners that log "name:mask" on each event. The
 * tests attach and detach observers with bit masks, then check two things: the entries left, read
 * through entries(), and the order and content of the calls that notify makes. A shared log
 * records every listener call so the tests can compare sequences.
 */
#include "feature/subject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELM {
namespace {

using DoubleSubject = Subject<double, unsigned short>;

struct Listener {
    explicit Listener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(&log) {}
    void onEvent(DoubleSubject*, double, unsigned short mask) {
        log->push_back(name + ":" + std::to_string(mask));
    }
    // An observer is bound to this object and its onEvent member. Entries are matched on observer
    // identity, not on the name.
    DoubleSubject::Observer observer() { return DoubleSubject::Observer(*this, &Listener::onEvent); }

    std::string name;
    std::vector<std::string>* log;
};

class SubjectTest : public ::testing::Test {
protected:
    // log is declared before a and b, so it is built before they store its address and destroyed
    // after them.
    std::vector<std::string> log;
    Listener a{"a", log};
    Listener b{"b", log};
    DoubleSubject subject;
};

TEST_F(SubjectTest, AttachingTheSameObserverTwiceMergesTheMasks) {
    subject.attach(a.observer(), 1);
    subject.attach(a.observer(), 8);
    ASSERT_EQ(subject.entries().size(), 1u);
    // Masks 1 and 8 are ORed into one entry, giving 9.
    EXPECT_EQ(subject.entries()[0].mask, 9);
}

TEST_F(SubjectTest, DetachClearsBitsAndDropsTheEntryAtZero) {
    subject.attach(a.observer(), 1);
    subject.attach(a.observer(), 8);
    subject.detach(a.observer(), 1);
    ASSERT_EQ(subject.entries().size(), 1u);
    EXPECT_EQ(subject.entries()[0].mask, 8);
    subject.detach(a.observer(), 8);
    EXPECT_TRUE(subject.entries().empty());
    // With every bit cleared there is no entry left, so nothing is called.
    subject.notify(1.0, 16);
    EXPECT_TRUE(log.empty());
}

TEST_F(SubjectTest, DetachOfAnAbsentObserverIsIgnored) {
    subject.attach(a.observer(), 1);
    subject.detach(b.observer(), 1);
    ASSERT_EQ(subject.entries().size(), 1u);
    EXPECT_EQ(subject.entries()[0].mask, 1);
}

TEST_F(SubjectTest, ObserversOnTheSameObjectButAnotherCalleeAreDistinct) {
    // other has the same name and member function as a but is a different object, so it gets its
    // own entry.
    Listener other("a", log);
    subject.attach(a.observer(), 1);
    subject.attach(other.observer(), 1);
    EXPECT_EQ(subject.entries().size(), 2u);
}

TEST_F(SubjectTest, NotifyCallsTheObserversSharingABitInAttachOrder) {
    subject.attach(b.observer(), 2 | 4);
    subject.attach(a.observer(), 4);
    subject.attach(b.observer(), 64); // merged into b's first entry: b stays first
    subject.notify(0.0, 4);
    subject.notify(0.0, 2);
    subject.notify(0.0, 8);
    // b's mask becomes 2|4|64 = 70. Notify 4 reaches b, then a. Notify 2 reaches b alone. No entry
    // holds bit 8.
    EXPECT_EQ(log, (std::vector<std::string>{"b:4", "a:4", "b:2"}));
}

TEST_F(SubjectTest, NotifyPassesTheSubjectAndTheValue) {
    struct Probe {
        void onEvent(DoubleSubject* s, double v, unsigned short m) {
            seen = s;
            value = v;
            mask = m;
        }
        DoubleSubject* seen = nullptr;
        double value = 0;
        unsigned short mask = 0;
    } probe;
    // 0xFFFF sets every bit of the unsigned short mask, so any notified bit reaches probe.
    subject.attach(DoubleSubject::Observer(probe, &Probe::onEvent), 0xFFFF);
    subject.notify(2.5, 128);
    EXPECT_EQ(probe.seen, &subject);
    EXPECT_EQ(probe.value, 2.5);
    EXPECT_EQ(probe.mask, 128);
}

TEST_F(SubjectTest, ACopyHasNoObservers) {
    subject.attach(a.observer(), 1);
    const DoubleSubject copy(subject);
    EXPECT_TRUE(copy.entries().empty());
}

} // namespace
} // namespace ZELM
