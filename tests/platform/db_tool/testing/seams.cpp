#include "platform/db_tool/testing/seams.h"

#include <memory>
#include <vector>
#include <utility>

namespace ado::testing {

void SetAdminSeams(AdminSeams seams) {
    // Those replaced are kept: a thread of the tool may still be reading them.
    static std::vector<std::unique_ptr<const AdminSeams>> installed;
    installed.push_back(std::make_unique<const AdminSeams>(std::move(seams)));
    sqlite::recovery::seams.store(installed.back().get(), std::memory_order_release);
}

}  // namespace ado::testing
