#pragma once
// Translations kept per statement text. An entry is reused only while the
// schema still gives the answers its translation was built on.
#include "platform/ado/tsql.h"
#include "platform/ado/tsql_translator.h"

#include <QHash>
#include <list>
#include <mutex>
#include <optional>

namespace ado::tsql {

class TranslationCache {
public:
    explicit TranslationCache(size_t capacity) : capacity_(capacity) {}
    std::optional<std::vector<Statement>> find(const QString& text, const SchemaInfo& schema);
    void store(const QString& text, const std::vector<Statement>& statements, std::vector<SchemaProbe> probes);

private:
    struct Entry {
        std::vector<Statement> statements;
        std::vector<SchemaProbe> probes;
        std::list<QString>::iterator recent;
    };
    std::mutex mutex_;
    size_t capacity_;
    QHash<QString, Entry> entries_;
    std::list<QString> recent_;  // most recent first
};

}  // namespace ado::tsql
