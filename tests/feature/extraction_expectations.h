#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "errors/rv_exception.h"

namespace ZELM::test {

// The what-text of EFeatFeatureNotFound, which every extractor's own failures carry.
inline std::string featureNotFoundText(const std::string& description) {
    return "class ZELM::ERVException\n\tclass ZELM::EFeatException\n\tclass ZELM::EFeatFeatureNotFound\n\t" +
           description + "\n\t";
}

inline double distanceBetween(const _GeoPoint<double>& a, const MathVector& b) {
    return (a.getCoordinates() - b).length();
}

// A failed extraction reaches the caller as exactly EFeatException carrying the what-text of the
// error first raised.
inline void expectFeatureErrorCopy(const std::function<void()>& extraction, const std::string& originalText) {
    try {
        extraction();
        ADD_FAILURE() << "no error raised";
    } catch (const EFeatException& e) {
        EXPECT_EQ(typeid(e), typeid(EFeatException));
        EXPECT_EQ(std::string(e.what()), originalText);
    }
}

} // namespace ZELM::test
