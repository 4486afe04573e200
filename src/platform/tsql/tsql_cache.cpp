/*
 * Keeps translations by shape, as an LRU of shapes that each hold up to variantsPerShape_
 * variants, most recent first. find matches a variant by its written literals and moves both the
 * shape and the variant to the front. When the schema generation is unknown or has changed, find
 * copies the probes, checks them without the lock, then locks again and looks the shape up anew.
 * Variants whose probes fail are dropped. store replaces a variant with the same written set and
 * evicts the least recent shape at capacity.
 */
#include "platform/tsql/tsql_cache.h"

namespace ado::tsql {

// A variant with no written literals matches any batch of its shape.
bool TranslationCache::matches(const Variant& v, const std::vector<QStringView>& literals) {
    for (const auto& [which, text] : v.written)
        if (which >= static_cast<int>(literals.size()) || literals[static_cast<size_t>(which)] != text) return false;
    return true;
}

std::optional<std::vector<Statement>> TranslationCache::find(const QString& shape, const std::vector<QStringView>& literals,
                                                             const SchemaInfo& schema) {
    const quint64 generation = schema.generation();
    std::vector<SchemaProbe> probes;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(shape);
        if (it == entries_.end()) return std::nullopt;
        auto& variants = it->variants;
        auto v = variants.begin();
        while (v != variants.end() && !matches(*v, literals)) ++v;
        if (v == variants.end()) return std::nullopt;
        recent_.splice(recent_.begin(), recent_, it->recent);
        variants.splice(variants.begin(), variants, v);
        // Generation 0 means unknown, so the probes are checked again on every find.
        if (generation != 0 && v->checked == generation) return v->statements;
        probes = v->probes;
    }
    // The schema is asked outside the lock: it may be slow, and it is the caller's.
    const bool hold = ProbesHold(probes, schema);
    std::lock_guard lock(mutex_);
    // Looked up again, because other threads may have stored, evicted or reordered while the lock
    // was free; iterators from the first block are not reused.
    auto it = entries_.find(shape);
    if (it == entries_.end()) return std::nullopt;
    auto& variants = it->variants;
    for (auto v = variants.begin(); v != variants.end(); ++v) {
        if (!matches(*v, literals)) continue;
        if (hold) {
            v->checked = generation;
            return v->statements;
        }
        // Probes no longer hold: the variant goes, and the shape too when it was the last, and the
        // caller translates afresh.
        variants.erase(v);
        if (variants.empty()) {
            recent_.erase(it->recent);
            entries_.erase(it);
        }
        break;
    }
    return std::nullopt;
}

void TranslationCache::store(const QString& shape, Variant variant) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(shape);
    if (it != entries_.end()) {
        auto& variants = it->variants;
        for (auto v = variants.begin(); v != variants.end(); ++v) {
            if (v->written == variant.written) {
                variants.erase(v);
                break;
            }
        }
        variants.push_front(std::move(variant));
        // With 8 variants per shape, a ninth pushes out the least recently used one.
        if (variants.size() > variantsPerShape_) variants.pop_back();
        recent_.splice(recent_.begin(), recent_, it->recent);
        return;
    }
    // A new shape at capacity evicts the one at the back of recent_, the least recently used.
    if (entries_.size() >= static_cast<qsizetype>(capacity_) && !recent_.empty()) {
        entries_.remove(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(shape);
    Entry entry;
    entry.variants.push_front(std::move(variant));
    entry.recent = recent_.begin();
    entries_.insert(shape, std::move(entry));
}

void TranslationCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    recent_.clear();
}

}  // namespace ado::tsql
