/*
 * Keeps a round hole's radius, extrusion and circle-fit option in range and serializes them. The
 * radius and extrusion setters check the value, store it and notify observers under the hole's
 * masks; setFitOption stores its value without notifying. Subclasses reuse writeHoleAttributes and
 * readHoleAttributes inside their own tags. FitOption is written only above format level 1 and is
 * read only when the stream shows it next.
 */
#include "feature/feat_hole.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatHole";
constexpr char kNegativeRadius[] = "Hole radius value must be greater or equal to zero";
} // namespace

template <class T>
_FeatHole<T>::_FeatHole(const _GeoPoint<T>& location, const MathVector& orientation, T radius)
    : _FeatCommon<T>(FeatKey::Hole, location, orientation),
      radius_(nonNegativeOr<EFeatNegativeRadius>(radius, kNegativeRadius)) {}

template <class T>
void _FeatHole<T>::setRadius(T radius) {
    radius_ = nonNegativeOr<EFeatNegativeRadius>(radius, kNegativeRadius);
    this->notifyChange(radius_, RadiusMask);
}

template <class T>
void _FeatHole<T>::setExtrusion(T extrusion) {
    extrusion_ =
        nonNegativeOr<EFeatNegativeExtrusion>(extrusion, "Hole extrusion value must be greater or equal to zero");
    this->notifyChange(extrusion_, ExtrusionMask);
}

template <class T>
void _FeatHole<T>::setFitOption(int fitOption) {
    // Only 0, 1 and 2 are accepted; any other value raises EFeatInvalidCircleFitOption and leaves
    // the stored option unchanged.
    if (fitOption < 0 || fitOption > 2) {
        throw EFeatInvalidCircleFitOption("Circle-fit method unknown");
    }
    fitOption_ = fitOption;
}

template <class T>
void _FeatHole<T>::writeHoleAttributes(std::ostream& os) const {
    this->writeCommonAttributes(os);
    writeFeatScalar(os, "Radius", radius_);
    writeFeatScalar(os, "Extrusion", extrusion_);
}

template <class T>
void _FeatHole<T>::readHoleAttributes(std::istream& is) {
    readStage<EFeatIOHoleNotRead>("Cannot read FeatHole common attributes from stream",
                                  [&] { this->readCommonAttributes(is); });
    readStage<EFeatIOHoleNotRead>("Cannot read FeatHole-specific attributes from stream", [&] {
        radius_ = readFeatDouble(is, "Radius");
        extrusion_ = readFeatDouble(is, "Extrusion");
    });
    readStage<EFeatIOCircleFitOptionNotRead>("Cannot read FeatHole circle-fit option from stream", [&] {
        // A stream without a FitOption entry, such as one written at format level 1 or lower,
        // yields option 0.
        fitOption_ = lookAheadFor(is, "FitOption") ? readFeatFitOption(is) : 0;
    });
}

template <class T>
void _FeatHole<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    writeHoleAttributes(os);
    // At level 1 or lower the line is left out, and read's look-ahead covers its absence.
    if (featFormatLevel() > 1) {
        writeFeatScalar(os, "FitOption", fitOption_);
    }
    writeFeatEndTag(os, kTag);
}

template <class T>
void _FeatHole<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    // readHoleAttributes already wraps each of its stages, so no outer stage is added here.
    readHoleAttributes(is);
    readFeatEndTag(is, kTag);
}

template class _FeatHole<double>;

} // namespace ZELM
