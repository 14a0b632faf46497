/*
 * Adds an end radius and a slot-fit option to the shared slot record and serializes them after the
 * slot block. write and read keep the order of slot attributes, Radius and then an optional
 * FitOption. FitOption is written only above format level 2 and is read only when it comes next,
 * defaulting to 0.
 */
#include "feature/feat_round_slot.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatRoundSlot";
}

template <class T>
_FeatRoundSlot<T>::_FeatRoundSlot(const _GeoPoint<T>& location, const MathVector& orientation,
                                  const MathVector& direction, T length, T width, T radius)
    : _FeatSlot<T>(FeatKey::RoundSlot, location, orientation, direction, length, width), radius_(radius) {}

template <class T> void _FeatRoundSlot<T>::setRadius(T radius) {
    radius_ = nonNegativeOr<EFeatNegativeRadius>(radius,
                                                 "Round slot radius value must be greater or equal to zero");
    // Published under RadiusMask (16384), which lies above the slot masks 2048, 4096 and 8192.
    this->notifyChange(radius_, RadiusMask);
}

template <class T> void _FeatRoundSlot<T>::setFitOption(int fitOption) {
    // Only 0 and 1 are accepted; any other value raises EFeatInvalidRoundSlotFitOption and keeps
    // the stored option.
    if (fitOption < 0 || fitOption > 1) {
        throw EFeatInvalidRoundSlotFitOption("RoundSlot-fit method unknown");
    }
    fitOption_ = fitOption;
}

template <class T> void _FeatRoundSlot<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeSlotAttributes(os);
    writeFeatScalar(os, "Radius", radius_);
    // This threshold is one above the round hole's, so at level 2 a hole writes its option while a
    // round slot does not.
    if (featFormatLevel() > 2) {
        writeFeatScalar(os, "FitOption", fitOption_);
    }
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatRoundSlot<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIORoundSlotNotRead>("Cannot read FeatRoundSlot common attributes from stream",
                                       [&] { this->readSlotAttributes(is); });
    readStage<EFeatIORoundSlotNotRead>("Cannot read FeatRoundSlot radius from stream",
                                       [&] { radius_ = readFeatDouble(is, "Radius"); });
    readStage<EFeatIORoundSlotFitOptionNotRead>("Cannot read FeatRoundSlot slot-fit option from stream", [&] {
        fitOption_ = lookAheadFor(is, "FitOption") ? readFeatFitOption(is) : 0;
    });
    readFeatEndTag(is, kTag);
}

template class _FeatRoundSlot<double>;

} // namespace ZELM
