#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "feature/feat_sphere.h"

// A sphere record whose extraction plays a script: each call takes the next outcome (a result record or
// an error it raises) and adds one result point on the way, as real extractions do.
class ScriptedFeature : public ZELM::_FeatSphere<double> {
public:
    using Outcome = std::function<std::unique_ptr<ZELM::_FeatCommon<double>>()>;

    std::unique_ptr<ZELM::_FeatCommon<double>> extract(const ZELM::_ScanSet<double>&) override {
        this->getIntermediateResult().add(new ZELM::_GeoPoint<double>(1.0, 2.0, 3.0));
        Outcome outcome = std::move(outcomes.front());
        outcomes.pop_front();
        return outcome();
    }

    std::deque<Outcome> outcomes;
};

inline std::unique_ptr<ZELM::_FeatCommon<double>> sphereAt(double x, double y, double z) {
    auto sphere = std::make_unique<ZELM::_FeatSphere<double>>();
    sphere->setLocation(ZELM::_GeoPoint<double>(x, y, z));
    return sphere;
}

inline ScriptedFeature::Outcome resultAt(double x, double y, double z) {
    return [=] { return sphereAt(x, y, z); };
}

template <class Error> ScriptedFeature::Outcome raising(Error error) {
    return [error]() -> std::unique_ptr<ZELM::_FeatCommon<double>> { throw error; };
}
