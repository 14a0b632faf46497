#pragma once

namespace ZELM {

// Default description of every error; the exception tree depends on this header alone.
inline constexpr char NO_WHAT[] = "No further details.";

} // namespace ZELM
