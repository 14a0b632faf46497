#include "platform/zelmscan/lm_scan_frame_info.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/zelmutil/extension_item_text.h"

namespace ZELM {

LMScanFrameInfo::LMScanFrameInfo(std::string name, int frameNumber, int pointCount, int frameValue, double v0,
                                 double v1, double v2, double v3, double v4, double v5)
    : name_(std::move(name)), frameNumber_(frameNumber), pointCount_(pointCount),
      frameValue_(frameValue), values_{v0, v1, v2, v3, v4, v5} {}

void LMScanFrameInfo::write(std::ostream& os) const {
    writeItemField(os, name_);
    writeItemField(os, frameNumber_);
    writeItemField(os, pointCount_);
    writeItemField(os, frameValue_);
    for (const double value : values_)
        writeItemField(os, value);
}

// Fields in the order written; the item changes only when all of them were read.
void LMScanFrameInfo::read(std::istream& is) {
    LMScanFrameInfo incoming;
    incoming.name_ = readItemText(is);
    incoming.frameNumber_ = readItemInt(is);
    incoming.pointCount_ = readItemInt(is);
    incoming.frameValue_ = readItemInt(is);
    for (double& value : incoming.values_)
        value = readItemDouble(is);
    *this = std::move(incoming);
}

// NaN counts as equal to NaN, so a record read back from its text equals the record written.
bool LMScanFrameInfo::isEqual(const ExtensionItem& other) const {
    const auto* info = dynamic_cast<const LMScanFrameInfo*>(&other);
    const auto sameValue = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return info != nullptr && name_ == info->name_ && frameNumber_ == info->frameNumber_ &&
           pointCount_ == info->pointCount_ && frameValue_ == info->frameValue_ &&
           std::equal(values_.begin(), values_.end(), info->values_.begin(), sameValue);
}

} // namespace ZELM
