#pragma once
// Empties the translations TranslateForEngine keeps, for the next test.
#include "platform/tsql/tsql_cache.h"

namespace ado::tsql::testing {

inline void ForgetTranslations() { translationCache().clear(); }

}  // namespace ado::tsql::testing
