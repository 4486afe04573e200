/*
 * Caches translated statements by their exact T-SQL text, under one mutex, with a key list ordered
 * most recent first. find copies a hit out under the lock, checks its probes against the schema
 * with the lock released, and drops the entry when they no longer hold. store refreshes an
 * existing entry, or first evicts the least recent one when full.
 */
#include "platform/ado/tsql_cache.h"

namespace ado::tsql {

std::optional<std::vector<Statement>> TranslationCache::find(const QString& text, const SchemaInfo& schema) {
    std::vector<Statement> statements;
    std::vector<SchemaProbe> probes;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(text);
        if (it == entries_.end()) return std::nullopt;
        // splice moves the key to the front without invalidating the iterator the entry keeps.
        recent_.splice(recent_.begin(), recent_, it->recent);
        statements = it->statements;
        probes = it->probes;
    }
    // The schema is asked outside the lock: it may be slow, and it is the caller's.
    if (ProbesHold(probes, schema)) return statements;
    std::lock_guard lock(mutex_);
    // Looked up again because the entry may have changed or gone while the lock was free.
    auto it = entries_.find(text);
    if (it != entries_.end()) {
        recent_.erase(it->recent);
        entries_.erase(it);
    }
    return std::nullopt;
}

void TranslationCache::store(const QString& text, const std::vector<Statement>& statements,
                             std::vector<SchemaProbe> probes) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(text);
    if (it != entries_.end()) {
        it->statements = statements;
        it->probes = std::move(probes);
        recent_.splice(recent_.begin(), recent_, it->recent);
        return;
    }
    // The list's back is the least recently found or stored key; dropping it keeps the count at
    // the capacity.
    if (entries_.size() >= static_cast<qsizetype>(capacity_) && !recent_.empty()) {
        entries_.remove(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(text);
    entries_.insert(text, Entry{statements, std::move(probes), recent_.begin()});
}

}  // namespace ado::tsql
