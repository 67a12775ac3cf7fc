#include "delivery/ScopeTally.h"

#include "delivery/DeliverySheetModel.h"

#include <string_view>

namespace kelmo {

void ScopeTally::Totals::add(std::uint8_t facts, int sign) {
    const auto step = [sign](std::size_t& count, bool on) {
        if (on) count = sign > 0 ? count + 1 : count - 1;
    };
    step(clips, facts & isClip);
    step(trimmedClips, facts & isTrimmedClip);
    step(versionB, facts & isVersionB);
    step(balancing, facts & isBalancing);
    step(missingLUT, facts & isMissingLUT);
}

std::uint8_t ScopeTally::read(const Frame& file, const std::function<bool(const Frame&)>& missing) const {
    std::uint8_t facts = 0;
    if (isExportClip(file)) facts |= file.trim ? isClip | isTrimmedClip : isClip;
    if (file.showsVersionB()) facts |= isVersionB;
    if (file.needsBalance) facts |= isBalancing;
    if (missing && missing(file)) facts |= isMissingLUT;
    return facts;
}

std::uint32_t ScopeTally::placeHash(const Url& url) {
    return std::uint32_t(std::hash<std::string_view>{}(url.encodedPath()));
}

void ScopeTally::rebuild(const std::function<bool(const Frame&)>& missing) {
    facts_.resize(files_.size());
    hashes_.resize(files_.size());
    totals_ = {};
    // The frames lie apart in memory and each read touches a few of their lines and
    // the path's text: those of the frames a little ahead are asked for early, the
    // text once its frame's line has arrived, so the pass waits on memory less often.
    const std::size_t count = files_.size();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count) {
            const Frame& later = files_[i + 2 * kAhead];
            __builtin_prefetch(&later.url.encodedPath());
            __builtin_prefetch(&later.needsBalance);
            __builtin_prefetch(&later.versionB);
            __builtin_prefetch(&later.trim);
            __builtin_prefetch(&later.grade);
        }
        if (i + kAhead < count) __builtin_prefetch(files_[i + kAhead].url.encodedPath().data());
        const Frame& file = files_[i];
        facts_[i] = read(file, missing);
        hashes_[i] = placeHash(file.url);
        totals_.add(facts_[i], 1);
    }
    indexed_ = false;
}

void ScopeTally::update(const PersistentVector<Frame>& files, std::uint64_t lutRevision,
                        const std::function<bool(const Frame&)>& missing) {
    if (!made_ || lutRevision != lutRevision_ || files.size() != files_.size()) {
        files_ = files;
        lutRevision_ = lutRevision;
        made_ = true;
        rebuild(missing);
        return;
    }
    // Lists of one shape share whole subtrees; only the frames they do not share are read.
    files.visitUnshared(files_, [&](std::size_t i) {
        const Frame& file = files[i];
        if (!(file.url == files_[i].url)) {
            indexed_ = false;
            hashes_[i] = placeHash(file.url);
        }
        totals_.add(facts_[i], -1);
        facts_[i] = read(file, missing);
        totals_.add(facts_[i], 1);
    });
    files_ = files;
}

void ScopeTally::buildIndex() {
    std::size_t capacity = 16;
    while (capacity < files_.size() * 2) capacity *= 2;
    places_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
        std::size_t at = hashes_[i] & mask;
        while (places_[at]) at = (at + 1) & mask;
        places_[at] = std::uint32_t(i + 1);
    }
    indexed_ = true;
}

void ScopeTally::forEachIndex(const Url& url, const std::function<void(std::size_t)>& visit) {
    if (files_.empty()) return;
    if (!indexed_) buildIndex();
    const std::size_t mask = places_.size() - 1;
    const std::uint32_t hash = placeHash(url);
    // Every file with this URL lies in the run of taken places that starts at its hash.
    for (std::size_t at = hash & mask; places_[at]; at = (at + 1) & mask) {
        const std::size_t i = places_[at] - 1;
        if (hashes_[i] == hash && files_[i].url == url) visit(i);
    }
}

}  // namespace kelmo
