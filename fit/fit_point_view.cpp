/*
 * Builds the one-surface, one-frame, one-line scan set behind a view. It also recycles each ending
 * view's point vector through a per-thread list of at most 8 vectors totalling at most 256 MiB. A
 * new view takes the most recently kept vector, so reserving room often allocates nothing.
 */
#include "fit/fit_point_view.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

namespace {

using PointStore = std::vector<_ScanPoint<double>*>;

constexpr std::size_t kKeptStores = 8;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

// The room of the thread's ended views, the latest last.
struct KeptStores {
    KeptStores() { stores.reserve(kKeptStores); }
    std::vector<PointStore> stores;
    std::size_t bytes = 0;
};

KeptStores& keptStores() {
    thread_local KeptStores kept;
    return kept;
}

std::size_t bytesOf(const PointStore& store) {
    return store.capacity() * sizeof(PointStore::value_type);
}

PointStore takeKeptStore() {
    KeptStores& kept = keptStores();
    if (kept.stores.empty())
        return {};
    PointStore store = std::move(kept.stores.back());
    kept.stores.pop_back();
    kept.bytes -= bytesOf(store);
    return store;
}

// Never allocates: the list has room for every store it keeps.
void keepStore(PointStore& store) noexcept {
    KeptStores& kept = keptStores();
    const std::size_t bytes = bytesOf(store);
    // Example on a 64-bit build: a store of 10 million pointers holds 80 MB, so three fit under
    // 256 MiB and a fourth is freed instead.
    if (bytes == 0 || kept.stores.size() >= kKeptStores || kept.bytes + bytes > kKeptBytes)
        return;
    kept.stores.push_back(std::move(store));
    kept.bytes += bytes;
}

} // namespace

_FitPointView::~_FitPointView() {
    // The vector is cleared first, so a kept store carries capacity and no pointers.
    clear();
    keepStore(line_->points);
}

_FitPointView::_FitPointView() {
    auto surface = std::make_unique<_ScanSurface<double>>(1);
    auto frame = std::make_unique<_ScanFrame<double>>();
    auto line = std::make_unique<_ScanLine<double>>(0);
    line->points = takeKeptStore();
    line_ = line.get();
    frame->setScanLine(line.release());
    // The frame is marked FULL and the surface complete so that walks over the set read the line
    // without waiting.
    frame->getSync()->setState(FULL);
    surface->addFrame(frame.get());
    frame.release();
    surface->complete = 1;
    set_.surfaces.push_back(surface.get());
    surface.release();
}

} // namespace ZELM
