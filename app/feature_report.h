#pragma once

#include <string>

namespace ZELM {
template <class T> class _FeatCommon;
} // namespace ZELM

// The result-box layouts of the single-feature commands.
enum class ReportFormat { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11 };

// The box text of a result record in the current display unit. F10 takes an edge reference pair
// result; every other format reads the members of the kind the command extracts.
std::string featureReport(ReportFormat format, const ZELM::_FeatCommon<double>& result);
