#include "platform/db_tool/testing/admin_hooks.h"

#include <memory>
#include <vector>
#include <utility>

namespace ado::testing {

void SetAdminHooks(AdminHooks hooks) {
    // Those replaced are kept: a thread of the tool may still be reading them.
    static std::vector<std::unique_ptr<const AdminHooks>> installed;
    installed.push_back(std::make_unique<const AdminHooks>(std::move(hooks)));
    sqlite::recovery::installedHooks.store(installed.back().get(), std::memory_order_release);
}

}  // namespace ado::testing
