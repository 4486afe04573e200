#pragma once
// The recovery tool's seams (platform/db_tool/seams.h), for tests only: nothing
// in the program calls this.
#include "platform/db_tool/seams.h"

namespace ado::testing {

using AdminStep = sqlite::recovery::Step;
using AdminSeams = sqlite::recovery::Seams;

// Installs `seams` for the tool's work in this process from now on; empty seams
// act in nothing.
void SetAdminSeams(AdminSeams seams);

}  // namespace ado::testing
