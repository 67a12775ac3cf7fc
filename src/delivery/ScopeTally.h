#pragma once
// What the export sheet counts over its scope, kept between redraws: for every file
// whether it is a clip, a trimmed clip, version B, still waiting for its first decode
// and missing a LUT, with the scope's totals. A redraw brings the tally up to the
// scope's list in force and reads again only the frames that list does not share with
// the one it saw last, so a redraw after one edited shot costs one shot, and a redraw
// after nothing changed in the document costs nothing that grows with the scope.
//
// The files are also found by URL (every place a URL holds in the scope), so the
// files left out and the unreadable ones are counted from their own, short lists.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/PersistentVector.h"
#include "records/Frame.h"

namespace kelmo {

class ScopeTally {
public:
    enum Fact : std::uint8_t {
        isClip = 1,
        isTrimmedClip = 2,
        isVersionB = 4,
        isBalancing = 8,  // needsBalance: the first decode and automatic balance are pending
        isMissingLUT = 16,
    };
    struct Totals {
        std::size_t clips = 0, trimmedClips = 0, versionB = 0, balancing = 0, missingLUT = 0;
        void add(std::uint8_t facts, int sign);
    };

    // Brings the tally up to `files`. The frames the last list shared with it keep
    // their facts; the others are read again. Every frame is read again when
    // `lutRevision` differs from the last one, which is how the caller says that
    // `missing` may now answer otherwise for an unchanged frame.
    void update(const PersistentVector<Frame>& files, std::uint64_t lutRevision,
                const std::function<bool(const Frame&)>& missing);

    const PersistentVector<Frame>& files() const { return files_; }
    const Totals& totals() const { return totals_; }
    std::uint8_t facts(std::size_t index) const { return facts_[index]; }

    // Calls visit(i) for every index of the scope whose file has this URL.
    void forEachIndex(const Url& url, const std::function<void(std::size_t)>& visit);

private:
    std::uint8_t read(const Frame& file, const std::function<bool(const Frame&)>& missing) const;
    // The hash the index places a file by: of its encoded path, which equal URLs share
    // and which the pass that reads the extension has just brought into the cache.
    static std::uint32_t placeHash(const Url& url);
    void rebuild(const std::function<bool(const Frame&)>& missing);
    void buildIndex();

    PersistentVector<Frame> files_;
    std::vector<std::uint8_t> facts_;
    std::vector<std::uint32_t> hashes_;  // placeHash of every file
    Totals totals_;
    std::uint64_t lutRevision_ = 0;
    bool made_ = false;
    // Open addressing over the scope's indices (index + 1; 0 is empty), made on the
    // first look-up by URL and dropped when a file's URL changes.
    std::vector<std::uint32_t> places_;
    bool indexed_ = false;
};

}  // namespace kelmo
