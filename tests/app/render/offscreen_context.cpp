#include "tests/app/render/offscreen_context.h"

#include <stdexcept>

#include <GL/osmesa.h>

// OSMesa keeps the framebuffers it made for a context after the context is destroyed; the leak checker
// of the sanitizer builds is told to look past them (a hook it calls by this name).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}

OffscreenContext::OffscreenContext(int width, int height)
    : width_(width), height_(height), buffer_(static_cast<std::size_t>(width) * height * 4, 0) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context_) {
        throw std::runtime_error("OSMesaCreateContextExt failed");
    }
    if (!OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height)) {
        OSMesaDestroyContext(context_);
        throw std::runtime_error("OSMesaMakeCurrent failed");
    }
}

OffscreenContext::~OffscreenContext() {
    OSMesaDestroyContext(context_);
}

OffscreenContext::Pixel OffscreenContext::pixel(int x, int y) const {
    Pixel p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}
