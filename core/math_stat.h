/*
 * Holds the sample size, mean, maximum and minimum of type T, plus three error measures, for a
 * measurement or fit. The constructor and the setters send the sample size and each error through
 * a static check that throws a separate exception per field. The other values and every getter
 * pass through unchanged.
 */
#pragma once

#include <cstdint>

#include "errors/rv_exception.h"

namespace ZELM {

// Statistics of a measurement or fit. The three errors are never negative; mean, maximum and minimum
// are stored as given.
template <class T> class MathStat {
public:
    MathStat() = default;
    // Members start in declaration order, so the sample size is checked before any error:
    // MathStat(0, ..., -1.0, ...) throws EMathNonPositiveSampleSize, not the average-error
    // exception.
    MathStat(std::uint32_t sampleSize, T meanValue, T maxValue, T minValue, T averageError, T oneSigmaError,
             T maxError)
        : sampleSize_(checkedSampleSize(sampleSize)), meanValue_(meanValue), maxValue_(maxValue),
          minValue_(minValue), averageError_(checkedError<EMathNegativeAverageError>(averageError)),
          oneSigmaError_(checkedError<EMathNegativeOneSigmaError>(oneSigmaError)),
          maxError_(checkedError<EMathNegativeMaxError>(maxError)) {}
    MathStat(const MathStat&) = default;
    MathStat& operator=(const MathStat&) = default;

    std::uint32_t getSampleSize() const { return sampleSize_; }
    T getMeanValue() const { return meanValue_; }
    T getMaxValue() const { return maxValue_; }
    T getMinValue() const { return minValue_; }
    T getAverageError() const { return averageError_; }
    T getOneSigmaError() const { return oneSigmaError_; }
    T getMaxError() const { return maxError_; }

    // The validating setters store nothing when they throw.
    void setSampleSize(std::uint32_t value) { sampleSize_ = checkedSampleSize(value); }
    void setMeanValue(T value) { meanValue_ = value; }
    void setMaxValue(T value) { maxValue_ = value; }
    void setMinValue(T value) { minValue_ = value; }
    void setAverageError(T value) { averageError_ = checkedError<EMathNegativeAverageError>(value); }
    void setOneSigmaError(T value) { oneSigmaError_ = checkedError<EMathNegativeOneSigmaError>(value); }
    void setMaxError(T value) { maxError_ = checkedError<EMathNegativeMaxError>(value); }

private:
    // The type is unsigned, so 0 is the only non-positive value to reject.
    static std::uint32_t checkedSampleSize(std::uint32_t value) {
        if (value == 0) {
            throw EMathNonPositiveSampleSize();
        }
        return value;
    }

    // Written as a negated comparison so that NaN is rejected too.
    template <class Error> static T checkedError(T value) {
        // Zero passes, and so does -0.0, which compares equal to 0.
        if (!(value >= T(0))) {
            throw Error();
        }
        return value;
    }

    // A default-constructed object keeps sample size 0, a value the checked paths never accept.
    std::uint32_t sampleSize_ = 0;
    T meanValue_ = 0;
    T maxValue_ = 0;
    T minValue_ = 0;
    T averageError_ = 0;
    T oneSigmaError_ = 0;
    T maxError_ = 0;
};

} // namespace ZELM
