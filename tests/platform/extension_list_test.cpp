/*
 * Tests ExtensionList: its text form read back, the exact written text, rejection of malformed
 * text with the list left as it was, lookup, add and remove by key and index, copies, and
 * forwarding through an ExtensionInterface proxy. Two small item kinds, Note and Measure, are
 * registered with ExtensionItemFactory once for the suite, so reading can build items from the
 * keys in the text. Items are handed to addItem as raw pointers, and the list keeps them.
 */
#include "platform/zelmutil/extension_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "errors/rv_exception.h"
#include "platform/zelmutil/extension_errors.h"
#include "platform/zelmutil/extension_item_factory.h"
#include "platform/zelmutil/extension_item_text.h"

using namespace ZELM;

namespace {

// kNoteKey and kMeasureKey differ only in their last byte; kUnknownKey is never registered with
// the factory, so text naming it cannot be read.
constexpr GUID kNoteKey{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr GUID kMeasureKey{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};
constexpr GUID kUnknownKey{0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x57}};

// Two small kinds: a text and a number with a count.
class Note : public ExtensionItem {
public:
    explicit Note(std::string text = {}) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    const GUID& getKey() const override { return kNoteKey; }
    ExtensionItem* clone() const override { return new Note(*this); }
    void write(std::ostream& os) const override { writeItemField(os, text_); }
    void read(std::istream& is) override { text_ = readItemText(is); }
    // An item of another kind makes the dynamic_cast yield null, so isEqual is false across kinds.
    bool isEqual(const ExtensionItem& other) const override {
        const auto* note = dynamic_cast<const Note*>(&other);
        return note != nullptr && note->text_ == text_;
    }

private:
    std::string text_;
};

class Measure : public ExtensionItem {
public:
    Measure(double value = 0, int count = 0) : value_(value), count_(count) {}
    const GUID& getKey() const override { return kMeasureKey; }
    ExtensionItem* clone() const override { return new Measure(*this); }
    void write(std::ostream& os) const override {
        writeItemField(os, value_);
        writeItemField(os, count_);
    }
    void read(std::istream& is) override {
        value_ = readItemDouble(is);
        count_ = readItemInt(is);
    }
    bool isEqual(const ExtensionItem& other) const override {
        const auto* measure = dynamic_cast<const Measure*>(&other);
        return measure != nullptr && measure->value_ == value_ && measure->count_ == count_;
    }

private:
    double value_;
    int count_;
};

class ExtensionListTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The factory lambdas return default-built items that read then fills in; SetUpTestSuite
        // runs once before the suite's tests, and the parameterized fixture derived below inherits
        // it.
        ExtensionItemFactory::registerKind(kNoteKey, [] { return static_cast<ExtensionItem*>(new Note()); });
        ExtensionItemFactory::registerKind(kMeasureKey,
                                           [] { return static_cast<ExtensionItem*>(new Measure()); });
    }

    static std::string textOf(const ExtensionList& list) {
        std::ostringstream os;
        os << list;
        return os.str();
    }
};

TEST_F(ExtensionListTest, TextFormReadsBackEqualAndEndsWithTheList) {
    ExtensionList empty;
    ExtensionList full;
    // The text holds runs of blanks, angle brackets, quotes, a newline and a slash, so the field
    // must survive characters that the tag syntax itself uses.
    full.addItem(new Note("  two  blanks <and> \"quotes\"\n/"));
    // A double with many significant digits and a negative count check that both numbers are read
    // back exactly.
    full.addItem(new Measure(1234567.8901234567, -7));

    for (const ExtensionList* written : {&empty, &full}) {
        // The "<Next/>" after the list checks that reading stops at the list's end tag and leaves
        // what follows in the stream.
        std::istringstream is(textOf(*written) + "<Next/>");
        ExtensionList read;
        // The item already in the target must be replaced, not merged, for the read list to equal
        // the written one; for the empty list this means reading clears it.
        read.addItem(new Note("replaced"));
        is >> read;
        EXPECT_EQ(read, *written);
        std::string rest;
        is >> rest;
        EXPECT_EQ(rest, "<Next/>");
    }
}

TEST_F(ExtensionListTest, WrittenText) {
    ExtensionList list;
    list.addItem(new Measure(0.1, 3));
    // One line for each of the list's tags and one per item: the key in braces, then each field
    // after a blank, then the item's end tag.
    EXPECT_EQ(textOf(list), "<ExtensionList>\n"
                            "<ExtensionItem {11111111-2222-3333-4444-555555555556}> 0.1 3</ExtensionItem>\n"
                            "</ExtensionList>\n");
}

struct BadText {
    const char* name;
    std::string text;
};

// Lets GoogleTest print a case by its name rather than its bytes.
void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}

const std::string kItem = "<ExtensionItem {11111111-2222-3333-4444-555555555556}> 0.5 1</ExtensionItem>";

// Each text breaks the format at a different step: the start tag, truncation, the key, the factory
// lookup, a repeated key, a number, a length-prefixed text field whose length exceeds what
// follows, the item and list end tags, and trailing text.
const BadText kBadTexts[] = {
    {"empty", ""},
    {"wrong start", "<ExtensionLst>"},
    {"truncated after start", "<ExtensionList>"},
    {"truncated item", "<ExtensionList>\n<ExtensionItem {11111111-2222-3333-4444-5555555"},
    {"malformed key",
     "<ExtensionList><ExtensionItem {11111111-2222-3333-4444-55555555555X}> 0.5 1</ExtensionItem>"},
    {"unknown key", "<ExtensionList><ExtensionItem " + toString(kUnknownKey) + "> 0.5 1</ExtensionItem>"},
    {"repeated key", "<ExtensionList>" + kItem + kItem + "</ExtensionList>"},
    {"letters for a number", "<ExtensionList><ExtensionItem {11111111-2222-3333-4444-555555555556}> x 1"},
    {"text too short", "<ExtensionList><ExtensionItem {11111111-2222-3333-4444-555555555555}> 900:abc"},
    {"absurd text length",
     "<ExtensionList><ExtensionItem {11111111-2222-3333-4444-555555555555}> 999999999999:ab"},
    {"missing item end",
     "<ExtensionList><ExtensionItem {11111111-2222-3333-4444-555555555556}> 0.5 1</Item>"},
    {"missing list end", "<ExtensionList>" + kItem + "</ExtensionLis>"},
    {"stray text", "<ExtensionList>" + kItem + " junk"},
};

class ExtensionListBadText : public ExtensionListTest, public testing::WithParamInterface<BadText> {};

TEST_P(ExtensionListBadText, RaisesAnIOErrorAndKeepsTheList) {
    ExtensionList list;
    list.addItem(new Note("kept"));
    // The copy is taken before reading, so the comparison after the throw shows that a failed read
    // leaves the list unchanged rather than partly filled.
    const ExtensionList before = list;
    std::istringstream is(GetParam().text);
    EXPECT_THROW(is >> list, ERVIOException);
    EXPECT_EQ(list, before);
}

// Blanks become underscores because GoogleTest test names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExtensionListBadText, testing::ValuesIn(kBadTexts), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
});

TEST_F(ExtensionListTest, ItemOperations) {
    ExtensionList list;
    auto* note = new Note("a");
    // addItem returns a handle whose body is the very item passed in.
    EXPECT_EQ(list.addItem(note).getBody(), note);
    list.addItem(new Measure(2, 3));

    EXPECT_EQ(list.findItem(kNoteKey).getBody(), note);
    // Indexes follow insertion order: the Measure, added second, is at index 1, and index 2 is
    // past the end.
    EXPECT_EQ(list.findItem(1u).getBody()->getKey(), kMeasureKey);
    EXPECT_EQ(list.getIndex(kMeasureKey), 1u);
    EXPECT_THROW(list.findItem(2u), EExtensionNotPresent);
    EXPECT_THROW(list.findItem(kUnknownKey), EExtensionNotPresent);
    EXPECT_THROW(list.getIndex(kUnknownKey), EExtensionNotPresent);
    EXPECT_EQ(list.lookupItem(kNoteKey), note);
    EXPECT_EQ(list.lookupItem(kUnknownKey), nullptr);
    // The second Note has the same key, so addItem throws and the first Note stays, as the next
    // check shows.
    EXPECT_THROW(list.addItem(new Note("b")), EExtensionExists); // the rejected item is deleted (ASan)
    EXPECT_EQ(dynamic_cast<Note*>(list.findItem(kNoteKey).getBody())->text(), "a");

    // Removing the Note shifts the Measure from index 1 down to 0.
    list.removeItem(list.findItem(kNoteKey));
    EXPECT_EQ(list.getIndex(kMeasureKey), 0u);
    // Removing by a handle to an item no longer in the list throws.
    EXPECT_THROW(list.removeItem(ExtensionItemHandle(note)), EExtensionNotPresent);
    list.removeItem(kMeasureKey);
    EXPECT_TRUE(list.empty());
    EXPECT_THROW(list.removeItem(kMeasureKey), EExtensionNotPresent);
}

TEST_F(ExtensionListTest, CopiesOwnTheirItems) {
    ExtensionList list;
    list.addItem(new Note("a"));
    // The copy compares equal but holds different item objects, and removing from it leaves the
    // original untouched.
    ExtensionList copy(list);
    EXPECT_EQ(copy, list);
    EXPECT_NE(copy.findItem(kNoteKey).getBody(), list.findItem(kNoteKey).getBody());
    copy.removeItem(kNoteKey);
    EXPECT_NE(copy, list);
    // Assignment copies the items back, restoring equality.
    copy = list;
    EXPECT_EQ(copy, list);
}

// An object with an embedded list installed as its proxy, as the scan containers do.
class Holder : public ExtensionInterface {
public:
    // The copy constructor points the proxy at its own copied list, not at other's, so each
    // holder's item operations reach only its own list.
    Holder() { setProxy(&list_); }
    Holder(const Holder& other) : ExtensionInterface(other), list_(other.list_) { setProxy(&list_); }
    void drop() { setProxy(nullptr); }

private:
    ExtensionList list_;
};

TEST_F(ExtensionListTest, ProxyReceivesTheItemOperations) {
    Holder holder;
    holder.addItem(new Measure(1, 2));
    Holder copy(holder);
    EXPECT_EQ(holder.getIndex(kMeasureKey), 0u);
    // Removing from the copy leaves the original's item, showing that the two proxies are separate
    // lists.
    copy.removeItem(kMeasureKey);
    EXPECT_THROW(copy.findItem(kMeasureKey), EExtensionNotPresent);
    EXPECT_NO_THROW(holder.findItem(kMeasureKey));

    // With the proxy cleared, both lookup and add throw EExtensionNotPresent.
    holder.drop();
    EXPECT_THROW(holder.findItem(kMeasureKey), EExtensionNotPresent);
    EXPECT_THROW(holder.addItem(new Note()), EExtensionNotPresent);
}

TEST(ExtensionErrors, AreNotPartOfTheSystemTree) {
    // what() gives a single class name, not a chain of base class names.
    EXPECT_STREQ(EExtensionExists().what(), "class ZELM::EExtensionExists");
    EXPECT_STREQ(EExtensionNotPresent().what(), "class ZELM::EExtensionNotPresent");
}

} // namespace
