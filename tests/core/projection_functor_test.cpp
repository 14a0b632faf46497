/*
 * Wraps free projection functions taking (base, direction or normal, point) in ProjectionFunctor.
 * The tests check that a call forwards its arguments in order, and that two functors compare equal
 * exactly when they wrap the same function, also through a CBFunctorBase reference.
 */
#include "core/projection_functor.h"

#include <gtest/gtest.h>

#include "core/geo_functions.h"

using namespace ZELM;

namespace {

using Point = _GeoPoint<double>;

// These adapters move the point from last place to the first place that the geometry functions
// expect.
Point ontoLine(const Point& base, const MathVector& direction, const Point& point) {
    return _projectPointLine(point, base, direction);
}

Point ontoPlane(const Point& base, const MathVector& normal, const Point& point) {
    return _projectPointPlane(point, base, normal);
}

TEST(ProjectionFunctor, CallsTheWrappedFunctionInArgumentOrder) {
    const ProjectionFunctor line(&ontoLine);
    const ProjectionFunctor plane(&ontoPlane);
    // Projecting (5,6,7) onto the x-parallel line through (0,0,1) keeps x, giving (5,0,1); onto
    // the plane z = 1 it gives (5,6,1).
    EXPECT_EQ(line(Point(0, 0, 1), MathVector(1, 0, 0), Point(5, 6, 7)), Point(5, 0, 1));
    EXPECT_EQ(plane(Point(0, 0, 1), MathVector(0, 0, 1), Point(5, 6, 7)), Point(5, 6, 1));
}

TEST(ProjectionFunctor, EqualWhenWrappingTheSameFunction) {
    const ProjectionFunctor line(&ontoLine);
    EXPECT_TRUE(line == ProjectionFunctor(&ontoLine));
    EXPECT_FALSE(line == ProjectionFunctor(&ontoPlane));
    const CBFunctorBase& asBase = line;
    EXPECT_TRUE(asBase == ProjectionFunctor(&ontoLine));
}

} // namespace
