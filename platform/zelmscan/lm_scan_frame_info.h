/*
 * Declares a per-frame record of a name, three integers and six doubles that an extension list can
 * hold, copy, write as text, read back and compare. The key names its kind, so a factory can make
 * an empty record that read then fills.
 */
#pragma once

#include <array>
#include <string>

#include "platform/zelmutil/extension_item.h"

namespace ZELM {

inline constexpr GUID LMScanFrameInfoKey{
    0x6A3E1F27, 0x4C1B, 0x4E8D, {0x9B, 0x52, 0x1D, 0x7C, 0x33, 0xA0, 0x5E, 0x81}};

// Per-frame record of a Lumora scan pass, kept on the frame it came with.
class LMScanFrameInfo : public ExtensionItem {
public:
    static constexpr std::size_t VALUE_COUNT = 6;
    using Values = std::array<double, VALUE_COUNT>;

    // Empty record, for reading from text.
    LMScanFrameInfo() = default;
    // The six trailing doubles fill getValues() in the order given, v0 first.
    LMScanFrameInfo(std::string name, int frameNumber, int pointCount, int frameValue, double v0, double v1,
                    double v2, double v3, double v4, double v5);

    const std::string& getName() const noexcept { return name_; }
    int getFrameNumber() const noexcept { return frameNumber_; }
    int getPointCount() const noexcept { return pointCount_; }
    int getFrameValue() const noexcept { return frameValue_; }
    const Values& getValues() const noexcept { return values_; }

    const GUID& getKey() const override { return LMScanFrameInfoKey; }
    ExtensionItem* clone() const override { return new LMScanFrameInfo(*this); }
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
    bool isEqual(const ExtensionItem& other) const override;

private:
    std::string name_;
    int frameNumber_ = 0;
    int pointCount_ = 0;
    int frameValue_ = 0;
    Values values_{};
};

} // namespace ZELM
