#pragma once
// The recovery tool's hooks, for tests only: nothing in the program calls this.
#include "platform/db_tool/recovery_hooks.h"

namespace ado::testing {

using AdminStep = sqlite::recovery::Step;
using AdminHooks = sqlite::recovery::Hooks;

// Installs `hooks` for the tool's work in this process from now on; empty hooks
// act in nothing.
void SetAdminHooks(AdminHooks hooks);

}  // namespace ado::testing
