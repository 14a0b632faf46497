#include "platform/zelmscan/scan_sync.h"

#include <cassert>

#include "errors/rv_exception.h"
#include "platform/zelmscan/scan_extension_items.h"

namespace ZELM {

namespace {

// Every program that has scan surfaces links this unit, so the scan item kinds are known before any
// extension list is read back from text.
[[maybe_unused]] const bool scanItemsRegistered = (registerScanExtensionItems(), true);

// One thread: no lock is needed, only the bookkeeping that catches a nested guard in debug builds.
class SingleThreadSurfaceSync final : public ScanSurfaceSyncInterface {
public:
    explicit SingleThreadSurfaceSync(const _ScanSurface<double>* surface) : surface_(surface) {}

    const _ScanSurface<double>* getSurface() const override { return surface_; }
    // Nothing waits on another thread, so the teardown needs no hand-over.
    void beginTeardown() override {}
    void endTeardown() override {}

    // No other thread can add the frame that the caller waits for.
    void wait() override { throw EScanSurfaceRangeException("Index out of range."); }
    void signal() override {}

    void lockRead() override { take(Holder::Reader); }
    void unlockRead() override { release(Holder::Reader); }
    void lockWrite() override { take(Holder::Writer); }
    void unlockWrite() override { release(Holder::Writer); }

private:
    enum class Holder { None, Reader, Writer };

    void take([[maybe_unused]] Holder holder) {
        assert(holder_ == Holder::None && "scan surface guards are never nested");
        holder_ = holder;
    }
    void release([[maybe_unused]] Holder holder) {
        assert(holder_ == holder);
        holder_ = Holder::None;
    }

    const _ScanSurface<double>* surface_;
    Holder holder_ = Holder::None;
};

class FrameSync final : public ScanFrameSyncInterface {
public:
    int getState() const override { return state_; }
    void setState(int state) override { state_ = state; }

private:
    int state_ = 0;
};

} // namespace

ScanSurfaceSyncInterface::~ScanSurfaceSyncInterface() = default;

ScanFrameSyncInterface::~ScanFrameSyncInterface() = default;

ScanSurfaceSyncInterface* ScanSurfaceSyncCreator(const _ScanSurface<double>* surface) {
    return new SingleThreadSurfaceSync(surface);
}

ScanFrameSyncInterface* ScanFrameSyncCreator(const _ScanFrame<double>*) {
    return new FrameSync();
}

} // namespace ZELM
