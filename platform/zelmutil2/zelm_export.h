#pragma once

// The exception libraries are built with hidden visibility; what a client may use (classes with their
// type information, and the free functions) is marked with this.
#define ZELM_EXPORT __attribute__((visibility("default")))
