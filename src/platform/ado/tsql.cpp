// Translation of the suite's T-SQL for the embedded engine, with a cache of the
// texts that come back (lookups, configuration reads, recordset opens).
#include "platform/ado/tsql.h"

#include "platform/ado/tsql_cache.h"
#include "platform/ado/tsql_translator.h"

namespace ado::tsql {
namespace {

// Texts longer than this, or batches of several statements (transaction
// scripts, whose values change from one save to the next), are not kept.
constexpr qsizetype kLongestCachedText = 4000;

TranslationCache& cache() {
    static TranslationCache c(512);
    return c;
}

}  // namespace

std::vector<Statement> TranslateBatch(const QString& tsql, const SchemaInfo& schema) {
    const bool cacheable = tsql.size() <= kLongestCachedText;
    if (cacheable) {
        if (auto hit = cache().find(tsql, schema)) return *hit;
    }
    SchemaLookup lookup(schema);
    Translator translator(tsql, lookup);
    std::vector<Statement> statements = translator.run();
    if (cacheable && statements.size() == 1) cache().store(tsql, statements, lookup.takeProbes());
    return statements;
}

}  // namespace ado::tsql
