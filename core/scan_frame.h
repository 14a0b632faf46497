#pragma once

#include "core/math_matrix.h"
#include "core/scan_container.h"
#include "core/scan_line.h"

namespace ZELM {

class ScanFrameSyncInterface;

// The frame states; the names are also the text of a frame's State attribute.
enum ScanFrameState : int { EMPTY = 0, FULL = 1, RECTIFIED = 2, POSITIONED = 3, ERROR = 4, INSERTED = 5 };

// Opaque data a frame may carry: cloned when the frame is copied, deleted with it.
class ScanFrameAttachment {
public:
    virtual ~ScanFrameAttachment() = default;
    virtual ScanFrameAttachment* clone() const = 0;
};

// One position of the scanner along a surface, with at most one scan line.
template <class T> class _ScanFrame : public _ScanContainer<T> {
public:
    _ScanFrame();
    // Deep: the line and its points are new objects; the copy gets its own sync object.
    _ScanFrame(const _ScanFrame& other);
    ~_ScanFrame() override;

    bool hasScanLine() const { return line_ != nullptr; }
    // Throws EScanFrameNoScanLine when the frame has no line.
    _ScanLine<T>* getScanLine() const;
    // Deletes the previous line and takes ownership of `line`.
    void setScanLine(_ScanLine<T>* line);

    ScanFrameAttachment* getAttachment() const { return attachment_; }
    // Deletes the previous attachment and takes ownership of `attachment`.
    void setAttachment(ScanFrameAttachment* attachment);

    ScanFrameSyncInterface* getSync() const { return sync_; }

    int forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) override;

    int index = 0;
    int state = EMPTY;
    MathMatrix transform;

private:
    _ScanLine<T>* line_ = nullptr;
    ScanFrameAttachment* attachment_ = nullptr;
    ScanFrameSyncInterface* sync_ = nullptr;
};

extern template class _ScanFrame<double>;

} // namespace ZELM
