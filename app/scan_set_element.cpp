#include "app/scan_set_element.h"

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
        auto surface = std::make_unique<_ScanSurface<double>>(0);
        in >> *surface;
        set->surfaces.push_back(surface.get());
        surface.release();
    }
    set->readExtensions(in);
    if (!checkEndTag(in, "ScanSet"))
        throw EScanSurfaceBadRead(NO_WHAT);
    return set;
}
