#pragma once
// The regional settings back to the system's values, for the next test.
#include "platform/vb/regional.h"

namespace vb::testing {

inline void ResetRegionalSettings() { RegionalSettings::Set(RegionalSettings::FromSystem()); }

}  // namespace vb::testing
