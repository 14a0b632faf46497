#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ZELM {

// The middle value of the values (the upper middle of an even count), reordering them; 0 where there are
// none.
inline double _median(std::vector<double>& values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace ZELM
