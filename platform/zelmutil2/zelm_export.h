#pragma once

// The exception libraries are built with hidden visibility; what a client may use (classes with their
// type information, and the free functions) is marked ZELM_EXPORT. Private helpers of an exported
// class are marked ZELM_HIDDEN, so they stay inside their library.
#define ZELM_EXPORT __attribute__((visibility("default")))
#define ZELM_HIDDEN __attribute__((visibility("hidden")))
