#pragma once

#include <exception>

namespace ZELM {

// Errors of the extension item operations. They belong to the utility library, not to the system's
// exception tree, so callers catch them by name.

// addItem with a key that the interface already holds.
class EExtensionExists : public std::exception {
public:
    const char* what() const noexcept override;
};

// findItem, removeItem or getIndex with a key or index that the interface does not hold.
class EExtensionNotPresent : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace ZELM
