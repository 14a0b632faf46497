/*
 * A frame owns its line, its attachment and its sync object, and deletes all three when destroyed.
 * The copy constructor duplicates the first two and makes a fresh sync object. forEachPoint
 * records the frame in the cursor while its line is walked.
 */
#include "core/scan_frame.h"

#include <memory>

#include "errors/rv_exception.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

template <class T> _ScanFrame<T>::_ScanFrame() : sync_(ScanFrameSyncCreator(this)) {}

template <class T>
_ScanFrame<T>::_ScanFrame(const _ScanFrame& other)
    : _ScanContainer<T>(other), index(other.index), state(other.state), transform(other.transform) {
    // The copies wait in unique_ptrs, so a throwing line copy or clone frees whatever was already
    // made before any member is set.
    std::unique_ptr<_ScanLine<T>> line;
    if (other.line_ != nullptr)
        line = std::make_unique<_ScanLine<T>>(*other.line_);
    std::unique_ptr<ScanFrameAttachment> attachment;
    if (other.attachment_ != nullptr)
        attachment.reset(other.attachment_->clone());
    sync_ = ScanFrameSyncCreator(this);
    line_ = line.release();
    attachment_ = attachment.release();
}

template <class T> _ScanFrame<T>::~_ScanFrame() {
    delete line_;
    delete attachment_;
    delete sync_;
}

template <class T> _ScanLine<T>* _ScanFrame<T>::getScanLine() const {
    if (line_ == nullptr)
        throw EScanFrameNoScanLine();
    return line_;
}

template <class T> void _ScanFrame<T>::setScanLine(_ScanLine<T>* line) {
    // Setting the current line again is a no-op, which keeps it from being deleted; null deletes
    // the line and leaves none.
    if (line == line_)
        return;
    delete line_;
    line_ = line;
}

template <class T> void _ScanFrame<T>::setAttachment(ScanFrameAttachment* attachment) {
    if (attachment == attachment_)
        return;
    delete attachment_;
    attachment_ = attachment;
}

template <class T> int _ScanFrame<T>::forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) {
    if (line_ == nullptr)
        return 0;
    cursor.frame = this;
    const int visited = line_->forEachPoint(callback, cursor);
    cursor.frame = nullptr;
    return visited;
}

template class _ScanFrame<double>;

} // namespace ZELM
