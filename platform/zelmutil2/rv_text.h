#pragma once

#include <string>

namespace ZELM {

// Character type of the texts a library build takes from its clients: narrow by default, wide in the
// U builds, which define ZELM_UNICODE (and hand it on to their clients, so both sides agree).
#ifdef ZELM_UNICODE
using RVChar = wchar_t;
#define ZELM_TEXT(literal) L##literal
#else
using RVChar = char;
#define ZELM_TEXT(literal) literal
#endif

using RVString = std::basic_string<RVChar>;

} // namespace ZELM
