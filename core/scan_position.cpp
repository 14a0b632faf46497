/*
 * Each move goes through moveTo, which waits only when the surface is incomplete and the new index
 * lies past its current frame count. Landing exactly on the end position never blocks. No move
 * checks that the index stays in range.
 */
#include "core/scan_position.h"

#include "core/scan_surface.h"

namespace ZELM {

ScanPosition& ScanPosition::moveTo(int index) {
    if (!surface_->complete && index > surface_->size())
        surface_->waitForFrame(static_cast<unsigned>(index));
    index_ = index;
    return *this;
}

ScanPosition& ScanPosition::operator++() {
    return moveTo(index_ + 1);
}

ScanPosition ScanPosition::operator++(int) {
    ScanPosition before = *this;
    moveTo(index_ + 1);
    return before;
}

ScanPosition ScanPosition::operator--(int) {
    ScanPosition before = *this;
    moveTo(index_ - 1);
    return before;
}

ScanPosition ScanPosition::operator+(int n) const {
    ScanPosition moved = *this;
    return moved.moveTo(index_ + n);
}

ScanPosition ScanPosition::operator-(int n) const {
    ScanPosition moved = *this;
    return moved.moveTo(index_ - n);
}

} // namespace ZELM
