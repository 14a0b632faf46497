/*
 * Writes and reads the tagged-text ScanSet element and helps a reader walk a sequence of them.
 * readScanSetElement builds the set surface by surface, scanSetElementFollows decides between
 * elements whether to read another, and scanSetStopReason turns an exception from a failed read
 * into one sentence using ELEMENT_FAULTS.
 */
#include "app/scan_set_element.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>
#include <string_view>

#include "errors/rv_exception.h"
#include "core/scan_text.h"
#include "core/tagged_text.h"
#include "errors/no_what.h"
#include "platform/zelmutil/tag_primitives.h"

using namespace ZELM;

void writeScanSetElement(std::ostream& out, const _ScanSet<double>& set) {
    char count[16];
    // to_chars writes no terminator, so the view is cut at the returned end.
    const auto end = std::to_chars(count, count + sizeof count, set.surfaces.size()).ptr;
    out << "<ScanSet Surfaces=\"" << std::string_view(count, std::size_t(end - count)) << "\">" << std::endl;
    for (const _ScanSurface<double>* surface : set.surfaces)
        out << *surface;
    out << set.extensionList();
    writeEndTag(out, "ScanSet");
}

std::unique_ptr<_ScanSet<double>> readScanSetElement(std::istream& in) {
    auto set = std::make_unique<_ScanSet<double>>();
    if (!checkStartTag(in, "ScanSet", false))
        throw EScanSetBadRead(NO_WHAT);
    const unsigned announced = readAttribute<unsigned>(in, "Surfaces", true, false);
    for (unsigned i = 0; i < announced; ++i) {
        // Each surface is owned by the unique_ptr until it sits in the set's vector, so a throw
        // from reading or from push_back frees it.
        auto surface = std::make_unique<_ScanSurface<double>>(0);
        in >> *surface;
        set->surfaces.push_back(surface.get());
        surface.release();
    }
    set->readExtensions(in);
    // A missing end tag raises EScanSurfaceBadRead, which is why that ELEMENT_FAULTS sentence also
    // names the ScanSet end tag.
    if (!checkEndTag(in, "ScanSet"))
        throw EScanSurfaceBadRead(NO_WHAT);
    return set;
}

bool scanSetElementFollows(std::istream& in) {
    using traits = std::istream::traits_type;
    // A stream that ends after the white space holds no element.
    if ((in >> std::ws).eof() || in.peek() != '<')
        return false;
    // The '<' is taken only to peek past it and is put back, so the element reader still sees the
    // whole tag: "<ScanSet" and "<_x" count, "</" and "<!--" do not.
    in.get();
    const int next = in.peek();
    in.unget();
    return next != traits::eof() && (std::isalpha(next) || next == '_');
}

namespace {

// What an error of the element readers says was wrong, in the words of the element it names.
struct ElementFault {
    bool (*raised)(const std::exception&);
    const char* words;
};

template <class Error> bool raisedAs(const std::exception& error) {
    // Matches Error and any class derived from it.
    return dynamic_cast<const Error*>(&error) != nullptr;
}

// The most particular class first.
const ElementFault ELEMENT_FAULTS[] = {
    {raisedAs<EScanSetBadRead>, "its ScanSet start tag is missing or damaged"},
    {raisedAs<EScanSurfaceBadRead>, "a ScanSurface or ScanSet end tag is missing or damaged"},
    {raisedAs<EScanFrameBadRead>, "a ScanFrame element is damaged"},
    {raisedAs<EScanLineBadRead>, "a ScanLine element is damaged"},
    {raisedAs<EScanPointBadRead>, "a ScanPoint element is damaged or holds a coordinate that is not a finite number"},
    {raisedAs<EScanContainerBadRead>, "an extension list is damaged"},
    {raisedAs<ERVIOBadHeader>, "a start tag is not the one expected there"},
    {raisedAs<ERVIOBadFooter>, "an end tag is not the one expected there"},
    {raisedAs<ERVIOAttributeNotRead>, "an attribute cannot be read"},
};

} // namespace

std::string scanSetStopReason(const std::exception& error, bool ended, std::size_t element, std::int64_t start,
                              std::int64_t at) {
    std::string words = "it is damaged";
    if (ended) {
        words = "the file ends there";
    } else {
        // The first matching row wins; an error matching none keeps "it is damaged".
        for (const ElementFault& fault : ELEMENT_FAULTS)
            if (fault.raised(error)) {
                words = fault.words;
                break;
            }
    }
    // Element 2 from byte 120, stopped at byte 300 at the end, gives "ScanSet element 2, from byte
    // 120, cannot be read at byte 300: the file ends there."
    return "ScanSet element " + std::to_string(element) + ", from byte " + std::to_string(start) +
           ", cannot be read at byte " + std::to_string(at) + ": " + words + ".";
}
