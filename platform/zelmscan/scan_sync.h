#pragma once

namespace ZELM {

// The scan model owns these objects; only pointers pass here, so the model's headers are not needed.
template <class T> class _ScanSurface;
template <class T> class _ScanFrame;

// Synchronisation of one surface's frame vector between a filling reader and the walkers. The program
// runs on one thread, so nothing can append a frame while a walker waits: wait raises
// EScanSurfaceRangeException "Index out of range." instead of blocking for ever.
class ScanSurfaceSyncInterface {
public:
    virtual ~ScanSurfaceSyncInterface();
    virtual const _ScanSurface<double>* getSurface() const = 0;
    // Around the deletion of the surface's frames.
    virtual void beginTeardown() = 0;
    virtual void endTeardown() = 0;
    // Until the surface changes; the caller loops while the frame it wants does not exist.
    virtual void wait() = 0;
    // After each frame appended, under the write guard.
    virtual void signal() = 0;

    // Taken and released by the guards only.
    virtual void lockRead() = 0;
    virtual void unlockRead() = 0;
    virtual void lockWrite() = 0;
    virtual void unlockWrite() = 0;

protected:
    ScanSurfaceSyncInterface() = default;
    ScanSurfaceSyncInterface(const ScanSurfaceSyncInterface&) = default;
    ScanSurfaceSyncInterface& operator=(const ScanSurfaceSyncInterface&) = default;
};

// Per-frame synchronisation object; the state is a ScanFrameState value.
class ScanFrameSyncInterface {
public:
    virtual ~ScanFrameSyncInterface();
    virtual int getState() const = 0;
    virtual void setState(int state) = 0;

protected:
    ScanFrameSyncInterface() = default;
    ScanFrameSyncInterface(const ScanFrameSyncInterface&) = default;
    ScanFrameSyncInterface& operator=(const ScanFrameSyncInterface&) = default;
};

// New sync objects, owned and deleted by the surface or frame they are made for. The pointer is kept,
// never dereferenced.
ScanSurfaceSyncInterface* ScanSurfaceSyncCreator(const _ScanSurface<double>* surface);
ScanFrameSyncInterface* ScanFrameSyncCreator(const _ScanFrame<double>* frame);

// Held while a frame count or frame pointer is read. One thread, never nested.
class ScanSurfaceReadSyncGuard {
public:
    explicit ScanSurfaceReadSyncGuard(ScanSurfaceSyncInterface& sync) : sync_(sync) { sync_.lockRead(); }
    explicit ScanSurfaceReadSyncGuard(ScanSurfaceSyncInterface* sync) : ScanSurfaceReadSyncGuard(*sync) {}
    ~ScanSurfaceReadSyncGuard() { sync_.unlockRead(); }

    ScanSurfaceReadSyncGuard(const ScanSurfaceReadSyncGuard&) = delete;
    ScanSurfaceReadSyncGuard& operator=(const ScanSurfaceReadSyncGuard&) = delete;

private:
    ScanSurfaceSyncInterface& sync_;
};

// Held while the frame vector changes or a frame is fetched for a walk. One thread, never nested.
class ScanSurfaceWriteSyncGuard {
public:
    explicit ScanSurfaceWriteSyncGuard(ScanSurfaceSyncInterface& sync) : sync_(sync) { sync_.lockWrite(); }
    explicit ScanSurfaceWriteSyncGuard(ScanSurfaceSyncInterface* sync) : ScanSurfaceWriteSyncGuard(*sync) {}
    ~ScanSurfaceWriteSyncGuard() { sync_.unlockWrite(); }

    ScanSurfaceWriteSyncGuard(const ScanSurfaceWriteSyncGuard&) = delete;
    ScanSurfaceWriteSyncGuard& operator=(const ScanSurfaceWriteSyncGuard&) = delete;

private:
    ScanSurfaceSyncInterface& sync_;
};

} // namespace ZELM
