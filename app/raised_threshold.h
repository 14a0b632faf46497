#pragma once

#include "fit/feat_threshold.h"

// Raises a process-wide fit threshold for one scope and puts the value read on entry back when the
// scope ends, however it ends, so no error can leave a threshold raised.
class RaisedThreshold {
public:
    RaisedThreshold(ZELM::FeatThresholdInterface& threshold, double raised)
        : threshold_(threshold), kept_(threshold.getValue()) {
        threshold_.setValue(raised);
    }
    ~RaisedThreshold() { threshold_.setValue(kept_); }

    RaisedThreshold(const RaisedThreshold&) = delete;
    RaisedThreshold& operator=(const RaisedThreshold&) = delete;

private:
    ZELM::FeatThresholdInterface& threshold_;
    double kept_;
};
