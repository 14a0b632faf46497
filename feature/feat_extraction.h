#pragma once

#include <memory>
#include <string>
#include <utility>

#include "errors/rv_exception.h"

namespace ZELM {

template <class T> class _ScanSet;

// Scratch data of one extraction. release() may come early (before the result record is built);
// the data is freed exactly once whichever way the extraction ends.
template <class Scratch> class FeatScratch {
public:
    explicit FeatScratch(std::unique_ptr<Scratch> data) : data_(std::move(data)) {}
    FeatScratch(const FeatScratch&) = delete;
    FeatScratch& operator=(const FeatScratch&) = delete;

    Scratch& get() { return *data_; }
    bool held() const { return data_ != nullptr; }
    void release() noexcept { data_.reset(); }

private:
    std::unique_ptr<Scratch> data_;
};

// The frame every extractor runs in: the body works on the scratch data; a feature error raised in it
// frees the scratch data and reaches the caller as a copy whose class is EFeatException itself (its
// what-text still names the class first raised). Errors of other families pass unchanged.
template <class Scratch, class Body> auto _runExtraction(std::unique_ptr<Scratch> data, Body&& body) {
    FeatScratch<Scratch> scratch(std::move(data));
    try {
        return body(scratch);
    } catch (const EFeatException& error) {
        scratch.release();
        throw EFeatException(error);
    }
}

// The working copy of an extractor's input: every surface copied into fit points at level 100.
template <class T> std::unique_ptr<_ScanSet<T>> _makeExtractionScratch(const _ScanSet<T>& input);

extern template std::unique_ptr<_ScanSet<double>> _makeExtractionScratch(const _ScanSet<double>&);

} // namespace ZELM
