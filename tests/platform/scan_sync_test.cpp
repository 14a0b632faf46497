/*
 * Tests the scan sync objects: the surface sync from ScanSurfaceSyncCreator raises from wait
 * instead of blocking, the read and write guards lock on construction and unlock when their scope
 * ends, and the frame sync keeps the state set on it.
 */
#include "platform/zelmscan/scan_sync.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "errors/rv_exception.h"

using namespace ZELM;

namespace {

// An address with no surface behind it; the test only compares it with what getSurface returns.
const auto* const kSurface = reinterpret_cast<const _ScanSurface<double>*>(0x1000);

TEST(ScanSurfaceSync, WaitRaisesInsteadOfBlocking) {
    std::unique_ptr<ScanSurfaceSyncInterface> sync(ScanSurfaceSyncCreator(kSurface));
    EXPECT_EQ(sync->getSurface(), kSurface);
    {
        ScanSurfaceWriteSyncGuard guard(*sync);
        // Even after a signal made under the write guard, the later wait raises rather than
        // returning.
        sync->signal();
    }
    try {
        sync->wait();
        FAIL() << "wait returned";
    } catch (const EScanSurfaceRangeException& error) {
        // The message lists each class of the chain from ERVException down, each followed by a
        // newline and tab, with "Index out of range." after those that carry a message.
        EXPECT_EQ(std::string(error.what()),
                  "class ZELM::ERVException\n\t"
                  "class ZELM::EScanException\n\tIndex out of range.\n\t"
                  "class ZELM::EScanSurfaceRangeException\n\tIndex out of range.\n\t");
    }
}

// Records what the guards ask of the interface.
class RecordingSync : public ScanSurfaceSyncInterface {
public:
    std::vector<std::string> calls;
    const _ScanSurface<double>* getSurface() const override { return nullptr; }
    void beginTeardown() override {}
    void endTeardown() override {}
    void wait() override {}
    void signal() override {}
    void lockRead() override { calls.push_back("lockRead"); }
    void unlockRead() override { calls.push_back("unlockRead"); }
    void lockWrite() override { calls.push_back("lockWrite"); }
    void unlockWrite() override { calls.push_back("unlockWrite"); }
};

TEST(ScanSurfaceSync, GuardsHoldForTheirScope) {
    // The read guard takes a pointer and the write guard a reference; the recorded calls show each
    // lock paired with its unlock at scope end, with "inside" between the write pair.
    RecordingSync sync;
    { ScanSurfaceReadSyncGuard guard(&sync); }
    {
        ScanSurfaceWriteSyncGuard guard(sync);
        sync.calls.push_back("inside");
    }
    EXPECT_EQ(sync.calls,
              (std::vector<std::string>{"lockRead", "unlockRead", "lockWrite", "inside", "unlockWrite"}));
}

TEST(ScanFrameSync, KeepsTheStateSet) {
    std::unique_ptr<ScanFrameSyncInterface> sync(ScanFrameSyncCreator(nullptr));
    EXPECT_EQ(sync->getState(), 0);
    sync->setState(3);
    EXPECT_EQ(sync->getState(), 3);
}

} // namespace
