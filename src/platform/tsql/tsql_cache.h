#pragma once
// Translations kept by the shape of their batch: its text with every literal
// left out. A shape may have several translations, one per set of values of the
// literals that stayed written in it (a date converted, a pattern, a count of
// rows); the others are parameters and take any value. An entry is reused only
// while the schema still gives the answers its translation was built on.
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_translator.h"

#include <QHash>
#include <list>
#include <mutex>
#include <optional>

namespace ado::tsql {

class TranslationCache {
public:
    struct Variant {
        std::vector<std::pair<int, QString>> written;  // literals written in the translation: which, and their text
        std::vector<Statement> statements;             // parameters by Literal::source only
        std::vector<SchemaProbe> probes;
        quint64 checked = 0;  // the schema generation at which the probes last held
    };

    explicit TranslationCache(size_t capacity, size_t variantsPerShape = 8)
        : capacity_(capacity), variantsPerShape_(variantsPerShape) {}
    // The statements kept for `shape` whose written literals are those of
    // `literals` (the batch's literals in the order of its text).
    std::optional<std::vector<Statement>> find(const QString& shape, const std::vector<QStringView>& literals,
                                               const SchemaInfo& schema);
    void store(const QString& shape, Variant variant);
    void clear();

private:
    struct Entry {
        std::list<Variant> variants;  // most recent first
        std::list<QString>::iterator recent;
    };
    static bool matches(const Variant& v, const std::vector<QStringView>& literals);

    std::mutex mutex_;
    size_t capacity_;
    size_t variantsPerShape_;
    QHash<QString, Entry> entries_;
    std::list<QString> recent_;  // most recent first
};

// The translations TranslateForEngine keeps, for the whole process.
TranslationCache& translationCache();

}  // namespace ado::tsql
