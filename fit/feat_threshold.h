#pragma once

#include "fit/bad_allocation.h"

namespace ZELM {

// Spread in micrometres that a robust fit accepts. Every kind holds one value; the process-wide
// objects carry the program's settings, the local ones a snapshot taken when an extraction starts.
class FeatThresholdInterface {
public:
    FeatThresholdInterface() = default;
    virtual ~FeatThresholdInterface();

    virtual double getValue() const;
    // Rejects a value that is not greater than 0 (NaN included) and keeps the old one.
    virtual void setValue(double value);

protected:
    // Stores a value through the same check as setValue without a virtual call from a constructor.
    void storeChecked(double value);

private:
    double value_ = 0.0;
};

class FeatLineFitThreshold : public FeatThresholdInterface {
public:
    ~FeatLineFitThreshold() override;
};

class FeatPlaneFitThreshold : public FeatThresholdInterface {
public:
    ~FeatPlaneFitThreshold() override;
};

class FeatHoleFitThreshold : public FeatThresholdInterface {
public:
    ~FeatHoleFitThreshold() override;
};

class FeatSphereFitThreshold : public FeatThresholdInterface {
public:
    ~FeatSphereFitThreshold() override;
};

// Process-wide objects: created on first use, never freed.
class FeatSystemLineFitThreshold : public FeatLineFitThreshold {
public:
    static FeatSystemLineFitThreshold* instance();
    ~FeatSystemLineFitThreshold() override;

private:
    template <class T> friend T* _createProcessObject(T*& slot);
    FeatSystemLineFitThreshold();
};

class FeatSystemPlaneFitThreshold : public FeatPlaneFitThreshold {
public:
    static FeatSystemPlaneFitThreshold* instance();
    ~FeatSystemPlaneFitThreshold() override;

private:
    template <class T> friend T* _createProcessObject(T*& slot);
    FeatSystemPlaneFitThreshold();
};

class FeatSystemHoleFitThreshold : public FeatHoleFitThreshold {
public:
    static FeatSystemHoleFitThreshold* instance();
    ~FeatSystemHoleFitThreshold() override;

private:
    template <class T> friend T* _createProcessObject(T*& slot);
    FeatSystemHoleFitThreshold();
};

class FeatSystemSphereFitThreshold : public FeatSphereFitThreshold {
public:
    static FeatSystemSphereFitThreshold* instance();
    ~FeatSystemSphereFitThreshold() override;

private:
    template <class T> friend T* _createProcessObject(T*& slot);
    FeatSystemSphereFitThreshold();
};

// Snapshots of the process-wide value, so that a running extraction never sees a change.
class FeatLocalLineFitThreshold : public FeatLineFitThreshold {
public:
    FeatLocalLineFitThreshold();
    ~FeatLocalLineFitThreshold() override;
};

class FeatLocalPlaneFitThreshold : public FeatPlaneFitThreshold {
public:
    FeatLocalPlaneFitThreshold();
    ~FeatLocalPlaneFitThreshold() override;
};

class FeatLocalHoleFitThreshold : public FeatHoleFitThreshold {
public:
    FeatLocalHoleFitThreshold();
    ~FeatLocalHoleFitThreshold() override;
};

class FeatLocalSphereFitThreshold : public FeatSphereFitThreshold {
public:
    FeatLocalSphereFitThreshold();
    ~FeatLocalSphereFitThreshold() override;
};

// A threshold argument that is not greater than 0 (NaN included) falls back to the process-wide
// value of the fit's kind.
double _lineFitThresholdOrSystem(double threshold);
double _planeFitThresholdOrSystem(double threshold);
double _holeFitThresholdOrSystem(double threshold);
double _sphereFitThresholdOrSystem(double threshold);

} // namespace ZELM
