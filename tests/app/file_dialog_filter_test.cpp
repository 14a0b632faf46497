/*
 * Checks the filename helpers of a file dialog against filter strings made of description|pattern
 * pairs ending in ||. withChosenExtension gives a typed name the extension of the chosen pattern,
 * and filterExtension reads that extension. initialNameShown strips the default extension so the
 * dialog can add it back.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/file_dialog_filter.h"

namespace {

// Five pairs, with index 0 for BIN and index 4 for XYZ.
constexpr char kSaveAsFilter[] =
    "BIN Files (*.bin)|*.bin|Lumora Binary Files (*.lmb)|*.lmb|Lumora ASCII Files "
    "(*.lml)|*.lml|XML Files (*.xml)|*.xml|XYZ Files (*.xyz)|*.xyz||";
constexpr char kOpenFilter[] = "XYZ Files (*.xyz)|*.xyz|All Files (*.*)|*.*||";

struct NameCase {
    const char* name;
    const char* typed;
    const char* filter;
    int index;
    const char* expected;
};

inline void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ChosenExtension : public testing::TestWithParam<NameCase> {};

TEST_P(ChosenExtension, NameTakesTheChosenFiltersExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(withChosenExtension(c.typed, c.filter, c.index, "bin").string(), c.expected);
}

// A typed extension wins. An index of -1, an index past the last pair, or a *.* pattern falls back
// to the default bin. Only a dot in the file name counts, not one in a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenExtension,
    testing::Values(NameCase{"FirstFilter", "/d/scan", kSaveAsFilter, 0, "/d/scan.bin"},
                    NameCase{"LmlFilter", "/d/scan", kSaveAsFilter, 2, "/d/scan.lml"},
                    NameCase{"LastFilter", "/d/scan", kSaveAsFilter, 4, "/d/scan.xyz"},
                    NameCase{"TypedExtensionStays", "/d/scan.xml", kSaveAsFilter, 2, "/d/scan.xml"},
                    NameCase{"NoneChosen", "/d/scan", kSaveAsFilter, -1, "/d/scan.bin"},
                    NameCase{"BeyondTheFilters", "/d/scan", kSaveAsFilter, 5, "/d/scan.bin"},
                    NameCase{"AllFiles", "/d/scan", kOpenFilter, 1, "/d/scan.bin"},
                    NameCase{"DotInFolder", "/d.v2/scan", kSaveAsFilter, 1, "/d.v2/scan.lmb"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Typed over the name the dialog selects, "other.log" must not keep the shown extension behind it.
TEST(InitialNameShown, LeavesTheDefaultExtensionToTheDialog) {
    const struct {
        const char* initial;
        const char* defaultExtension;
        const char* shown;
    } cases[] = {
        {"/d/Orbisk.log", "log", "/d/Orbisk"},
        {"/d/Orbisk.LOG", "log", "/d/Orbisk"},
        {"/d/results.txt", "log", "/d/results.txt"},
        {"/d/Orbisk.logs", "log", "/d/Orbisk.logs"},
        {"/d.log/Orbisk", "log", "/d.log/Orbisk"},
        {"/d/Orbisk.log", "", "/d/Orbisk.log"},
        {"", "bin", ""},
    };
    // The default extension is stripped only when it is the whole extension, in any letter case.
    // "logs", a dotted folder, an empty default and an empty name all leave the name as it is.
    for (const auto& c : cases) {
        EXPECT_EQ(initialNameShown(c.initial, c.defaultExtension).string(), c.shown) << c.initial;
    }
    // Accepted unchanged, the shown name gets its extension back.
    EXPECT_EQ(
        withChosenExtension(initialNameShown("/d/Orbisk.log", "log"), "Log Files (*.log)|*.log||", 0, "log"),
        "/d/Orbisk.log");
}

// Only a single *.ext pattern yields an extension: *.*, a list of patterns and an empty filter
// give an empty string.
TEST(FilterExtension, IsThePatternsExtensionOrNothing) {
    EXPECT_EQ(filterExtension(kSaveAsFilter, 3), "xml");
    EXPECT_EQ(filterExtension(kOpenFilter, 1), "");
    EXPECT_EQ(filterExtension("Any (*.a;*.b)|*.a;*.b||", 0), "");
    EXPECT_EQ(filterExtension("", 0), "");
}

} // namespace
