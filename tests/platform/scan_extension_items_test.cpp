/*
 * Sends the two scan item kinds through ExtensionList text: readBack writes a list to a stream and
 * reads it into a fresh list. Each test compares the whole list, then the fields of the item read
 * back.
 */
#include "platform/zelmscan/lm_scan_frame_info.h"
#include "platform/zelmscan/scan_point_ext_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/zelmutil/extension_errors.h"
#include "platform/zelmutil/extension_list.h"

using namespace ZELM;

namespace {

ExtensionList readBack(const ExtensionList& list) {
    std::stringstream text;
    text << list;
    ExtensionList read;
    text >> read;
    return read;
}

TEST(ScanExtensionItems, FrameInfoSurvivesTheListText) {
    ExtensionList list;
    // The values include a tiny and a huge magnitude, negative zero and a NaN, to test that the
    // text form keeps each of them.
    list.addItem(new LMScanFrameInfo("Group 12 left", 7, 1024, -3, 0.1, -2.5e-300, 1e300, -0.0,
                                     std::numeric_limits<double>::quiet_NaN(), 123456.789));
    const ExtensionList read = readBack(list);
    ASSERT_EQ(read, list);

    const auto* info = dynamic_cast<const LMScanFrameInfo*>(read.findItem(LMScanFrameInfoKey).getBody());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getName(), "Group 12 left");
    EXPECT_EQ(info->getFrameNumber(), 7);
    EXPECT_EQ(info->getPointCount(), 1024);
    EXPECT_EQ(info->getFrameValue(), -3);
    EXPECT_EQ(info->getValues()[1], -2.5e-300);
    // Negative zero compares equal to zero, so only signbit shows that its sign survived.
    EXPECT_TRUE(std::signbit(info->getValues()[3]));
}

TEST(ScanExtensionItems, PointDataSurvivesTheListText) {
    std::unique_ptr<ScanPointExtData<double>> data(ScanPointExtData<double>::create());
    EXPECT_EQ(data->getData(), 0.0);
    data->setData(-12.345678901234567);

    ExtensionList list;
    list.addItem(data.release());
    const ExtensionList read = readBack(list);
    ASSERT_EQ(read, list);
    const auto* item =
        dynamic_cast<const ScanPointExtData<double>*>(read.findItem(ScanPointExtDataKey).getBody());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getData(), -12.345678901234567);
    // The key is already in the list, so adding a second item of this kind throws
    // EExtensionExists.
    EXPECT_THROW(list.addItem(ScanPointExtData<double>::create()), EExtensionExists);
}

} // namespace
