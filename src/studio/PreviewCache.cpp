/*
 * Supplies the cache's key hash, file dates and byte budget; the date is part of the key, so a
 * modified file misses its old entry.
 */
#include "studio/PreviewCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include "records/ValueHash.h"

namespace kelmo {

std::size_t PreviewCacheKeyHash::operator()(const PreviewCacheKey& k) const {
    ValueHasher h;
    h.add(static_cast<std::size_t>(std::hash<Url>{}(k.url)));
    h.add(k.modified.sinceReferenceDate).add(k.position).add(k.temporal);
    h.add(k.trim.has_value());
    // source() fills the trim only for temporal clips, so other trims share one entry.
    if (k.trim) h.add(k.trim->start).add(k.trim->end);
    return h.value();
}

std::optional<Date> contentModificationDate(const Url& url) {
    if (!url.isFileURL()) return std::nullopt;
    struct stat info {};
    // Without a date, source() decodes afresh and stores nothing.
    if (::stat(url.path().c_str(), &info) != 0) return std::nullopt;
    return Date::fromUnix(info.st_mtim);
}

std::int64_t previewCacheBudget(std::uint64_t physicalMemory) {
    // Decimal threshold: 16 GiB (17,179,869,184 bytes) gets the larger budget.
    return physicalMemory >= 16'000'000'000ull ? 209'715'200 : 117'440'512;
}

}  // namespace kelmo
