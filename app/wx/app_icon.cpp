/*
 * Decodes the compiled-in PNG icon images: every decodable one goes into an icon bundle, or one is
 * scaled to a requested size. Both paths first register the PNG handler, without which decoding
 * fails.
 */
#include "app/wx/app_icon.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace {

wxImage imageAt(std::size_t index) {
    wxMemoryInputStream stream(kAppIconImages[index].png, kAppIconImages[index].size);
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

void ensurePngHandler() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
}

} // namespace

wxIconBundle appIcons() {
    ensurePngHandler();
    wxIconBundle icons;
    for (std::size_t i = 0; i < kAppIconImageCount; ++i) {
        const wxImage image = imageAt(i);
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            icons.AddIcon(icon);
        }
    }
    return icons;
}

wxBitmap appIconBitmap(int size) {
    ensurePngHandler();
    for (std::size_t i = 0; i < kAppIconImageCount; ++i) {
        wxImage image = imageAt(i);
        // The first decodable image at least size pixels wide is scaled to a square of size by
        // size; if no image is that wide, an empty bitmap results.
        if (image.IsOk() && image.GetWidth() >= size) {
            if (image.GetWidth() != size) {
                image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
            }
            return wxBitmap(image);
        }
    }
    return wxBitmap();
}
