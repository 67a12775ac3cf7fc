/*
 * Walks the top-level boxes to the first "moov" and gathers metadata items from it and from its
 * tracks into one result. Container boxes are walked in the file through the BoxWalker, while
 * "meta", "dref" and text boxes are first copied into memory and then parsed by offsets into that
 * copy. Both ways draw on the same box budget, so a file full of tiny boxes ends the walk early
 * and what was found until then is still returned. A Walker serves one run, because run() moves
 * its result out.
 */
#include "platform/media/QuickTimeMetadata.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace kelmo {

// Joins key space and key, escaping control bytes, bytes from 0x7F up and '%' itself, so an escape
// can't be confused with a literal percent sign. Key bytes A9 6E 61 6D in "udta" give
// "udta/%A9nam".
std::string MetadataItem::identifier() const {
    static const char* hex = "0123456789ABCDEF";
    std::string out = keySpace + "/";
    for (unsigned char ch : key) {
        if (ch < 0x20 || ch >= 0x7F || ch == '%') {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

namespace {

// Takes the bytes from the highest down, so the text has the order of the file. It is four bytes
// long whatever they are, zeros included.
std::string codeText(std::uint32_t code) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

std::string utf16ToUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    // Big-endian code units, two bytes each; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        std::uint32_t cp = (std::uint32_t(p[i]) << 8) | p[i + 1];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < n) {
            const std::uint32_t lo = (std::uint32_t(p[i + 2]) << 8) | p[i + 3];
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step over the low half comes on top of the loop's own.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Turns a big-endian number into text by its type code: 21 signed and 22 unsigned integers of 1 to
// 8 bytes, 23 a 4-byte float, 24 an 8-byte double. Other types or sizes give none. std::to_chars
// ignores the locale and writes no terminator, so each string is built up to the pointer it
// returns.
std::optional<std::string> numberText(std::uint32_t type, const std::uint8_t* p, std::size_t n) {
    char text[64];
    if (type == 21 || type == 22) {
        if (n == 0 || n > 8) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
        if (type == 21) {
            std::int64_t s = static_cast<std::int64_t>(v);
            // Fills the bytes above a short negative value with ones: the single byte FE becomes
            // −2 instead of 254. Eight-byte values must skip this, since a shift by 64 is
            // undefined.
            if (n < 8 && (p[0] & 0x80)) s = static_cast<std::int64_t>(v | (~std::uint64_t(0) << (8 * n)));
            return std::string(text, std::to_chars(text, text + sizeof text, s).ptr);
        }
        return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
    if (type == 23 && n == 4) {
        const std::uint32_t bits = bigEndian32(p);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::string(text, std::to_chars(text, text + sizeof text, f).ptr);
    }
    if (type == 24 && n == 8) {
        const std::uint64_t bits = bigEndian64(p);
        double d;
        std::memcpy(&d, &bits, 8);
        return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
    }
    return std::nullopt;
}

class Walker {
public:
    Walker(const ReadAt& readAt, std::uint64_t fileSize, const QuickTimeMetadataLimits& limits)
        : boxes_(readAt, fileSize, limits.maxBoxes), limits_(limits) {}

    QuickTimeMetadata run() {
        std::uint64_t at = 0;
        // Ends at the first position that yields no box; a file without a movie box gives an empty
        // result.
        while (auto box = boxes_.boxAt(at, boxes_.fileSize())) {
            if (box->type == fourCC("moov")) {
                walkMovie(*box);
                break;  // the first movie box is the movie
            }
            at = box->end;
        }
        return std::move(result_);
    }

private:
    // None for a box over maxMetaBoxBytes, so callers must test the result before use.
    std::optional<std::vector<std::uint8_t>> contents(const IsoBox& box) {
        return boxes_.contents(box, limits_.maxMetaBoxBytes);
    }

    template <typename Body>
    void children(const IsoBox& parent, int depth, Body&& body) {
        // Callers pass the depth themselves, as each level is a separate lambda or method. The
        // deepest used here is 5, for the children of "dinf"; a maxDepth of 4 would leave external
        // references unnoticed.
        if (depth > limits_.maxDepth) return;
        boxes_.walk(parent.payload, parent.end, body);
    }

    void walkMovie(const IsoBox& moov) {
        children(moov, 1, [&](const IsoBox& box) {
            if (box.type == fourCC("trak")) walkTrack(box);
            else if (box.type == fourCC("udta")) walkUserData(box, result_.movie, 2);
            else if (box.type == fourCC("meta")) walkMeta(box, result_.movie);
        });
    }

    void walkTrack(const IsoBox& trak) {
        std::optional<std::uint32_t> trackID;
        // Items wait here because "tkhd" may come after the boxes that hold them, and the track ID
        // is needed to file them.
        std::vector<MetadataItem> items;
        children(trak, 2, [&](const IsoBox& box) {
            if (box.type == fourCC("tkhd")) {
                std::uint8_t h[24];
                const std::uint64_t n = box.end - box.payload;
                // Version 0 has two 4-byte times after the version and flags word, putting the ID
                // at 4 + 4 + 4 = 12; version 1 has 8-byte times, putting it at 4 + 8 + 8 = 20. The
                // 24 bytes cover both.
                if (n >= 24 && boxes_.read(box.payload, h, 24)) trackID = bigEndian32(h + (h[0] == 1 ? 20 : 12));
            } else if (box.type == fourCC("udta")) {
                walkUserData(box, items, 3);
            } else if (box.type == fourCC("meta")) {
                walkMeta(box, items);
            } else if (box.type == fourCC("mdia")) {
                walkMedia(box);
            }
        });
        // Without a readable ID the items are dropped, and a track without items gets no map
        // entry. Tracks that share an ID have their items appended to one list.
        if (trackID && !items.empty()) {
            auto& into = result_.tracks[*trackID];
            for (auto& item : items) into.push_back(std::move(item));
        }
    }

    // mdia / minf / dinf / dref: every entry must say the data is in this file.
    void walkMedia(const IsoBox& mdia) {
        children(mdia, 3, [&](const IsoBox& minf) {
            if (minf.type != fourCC("minf")) return;
            children(minf, 4, [&](const IsoBox& dinf) {
                if (dinf.type != fourCC("dinf")) return;
                children(dinf, 5, [&](const IsoBox& dref) {
                    if (dref.type == fourCC("dref")) checkReferences(dref);
                });
            });
        });
    }

    void checkReferences(const IsoBox& dref) {
        auto bytes = contents(dref);
        // Version and flags take bytes 0 to 3 and the entry count bytes 4 to 7; the entries
        // follow.
        if (!bytes || bytes->size() < 8) return;
        const std::uint8_t* data = bytes->data();
        const std::uint32_t count = bigEndian32(data + 4);
        std::uint64_t at = 8;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto entry = boxIn(data, bytes->size(), at);
            // The count comes from the file and may be far too high, so running out of entries or
            // of box budget ends the loop.
            if (!entry || !boxes_.count()) return;
            at = entry->end;
            // The self-contained flag is the lowest bit of the entry's 24-bit flags, hence the
            // fourth payload byte. An entry too short to hold the flags counts as external.
            const bool selfContained = entry->end - entry->payload >= 4 && (data[entry->payload + 3] & 1);
            if (!selfContained) result_.externalData = true;
        }
    }

    void walkUserData(const IsoBox& udta, std::vector<MetadataItem>& into, int depth) {
        children(udta, depth, [&](const IsoBox& box) {
            if (box.type == fourCC("meta")) {
                // A first type byte of 0xA9 is the "©" of the classic text atoms.
                walkMeta(box, into);
            } else if ((box.type >> 24) == 0xA9) {
                if (auto bytes = contents(box)) classicText(box.type, *bytes, into);
            }
        });
    }

    // Classic user-data text: records of a 16-bit length, a 16-bit language code
    // and the text, one item per record.
    void classicText(std::uint32_t type, const std::vector<std::uint8_t>& bytes, std::vector<MetadataItem>& into) {
        std::size_t at = 0;
        while (at + 4 <= bytes.size()) {
            const std::size_t length = (std::size_t(bytes[at]) << 8) | bytes[at + 1];
            // A record that claims more than is left ends the parse, keeping the items before it.
            // The length counts the text alone: a length of 5 moves on by 9 bytes.
            if (at + 4 + length > bytes.size()) break;
            MetadataItem item;
            item.keySpace = "udta";
            item.key = codeText(type);
            item.data.assign(bytes.begin() + at + 4, bytes.begin() + at + 4 + length);
            item.stringValue = std::string(item.data.begin(), item.data.end());
            item.valueSize = length;
            into.push_back(std::move(item));
            at += 4 + length;
        }
    }

    void walkMeta(const IsoBox& meta, std::vector<MetadataItem>& into) {
        auto bytes = contents(meta);
        if (!bytes) return;
        const std::uint8_t* data = bytes->data();
        const std::uint64_t size = bytes->size();
        // QuickTime "meta" holds its children directly; the ISO form starts with a
        // version and flags word.
        std::uint64_t first = 0;
        // In the ISO form "hdlr" sits at offset 8, behind the zero word and its own size. A direct
        // first child has a size in that first word, so a nonzero word also means there is nothing
        // to skip.
        if (size >= 12 && bigEndian32(data + 4) != fourCC("hdlr") && bigEndian32(data) == 0) first = 4;

        std::uint32_t handler = 0;
        std::vector<std::pair<std::string, std::string>> keys;  // (namespace, key), 1-based
        // Kept apart from keys being empty: with an empty table the list entries are still
        // indexes, and all of them are then skipped.
        bool hasKeys = false;
        std::optional<IsoBox> list;
        for (std::uint64_t at = first;;) {
            const auto box = boxIn(data, size, at);
            if (!box) break;
            at = box->end;
            if (!boxes_.count()) return;
            if (box->type == fourCC("hdlr") && box->end - box->payload >= 12) {
                // The handler type follows the version and flags word and one more 4-byte field.
                handler = bigEndian32(data + box->payload + 8);
            } else if (box->type == fourCC("keys") && !hasKeys && box->end - box->payload >= 8) {
                hasKeys = true;
                const std::uint32_t count = bigEndian32(data + box->payload + 4);
                std::uint64_t entry = box->payload + 8;
                for (std::uint32_t i = 0; i < count && entry + 8 <= box->end; ++i) {
                    const std::uint32_t length = bigEndian32(data + entry);
                    // The length includes the entry's own 8-byte header, so 8 means an empty key
                    // and less would make the subtraction below wrap. Stopping here keeps the
                    // earlier keys at their right indexes.
                    if (length < 8 || length > box->end - entry) break;
                    keys.emplace_back(codeText(bigEndian32(data + entry + 4)),
                                      std::string(reinterpret_cast<const char*>(data + entry + 8), length - 8));
                    entry += length;
                }
            } else if (box->type == fourCC("ilst") && !list) {
                list = box;
            }
        }
        // The list is read only after all children were seen, so a handler or keys table placed
        // behind it still applies.
        if (!list) return;
        for (std::uint64_t at = list->payload;;) {
            const auto entry = boxIn(data, list->end, at);
            if (!entry) break;
            at = entry->end;
            if (!boxes_.count()) return;
            std::string keySpace, key;
            if (hasKeys) {
                // With a keys table the box type is a 1-based index: type 3 means keys[2].
                if (entry->type == 0 || entry->type > keys.size()) continue;  // no such key
                keySpace = keys[entry->type - 1].first;
                key = keys[entry->type - 1].second;
            } else {
                keySpace = handler == fourCC("mdta") ? "mdta" : "itsk";
                key = codeText(entry->type);
            }
            // An entry may hold several "data" boxes; each becomes an item of its own under the
            // same key.
            for (std::uint64_t v = entry->payload;;) {
                const auto value = boxIn(data, entry->end, v);
                if (!value) break;
                v = value->end;
                if (!boxes_.count()) return;
                if (value->type != fourCC("data") || value->end - value->payload < 8) continue;
                MetadataItem item;
                item.keySpace = keySpace;
                item.key = key;
                // The low 24 bits of the first word are the type code. A second 4-byte word
                // follows, so the value begins 8 bytes into the payload.
                item.dataType = bigEndian32(data + value->payload) & 0x00FFFFFF;
                const std::uint8_t* p = data + value->payload + 8;
                const std::uint64_t n = value->end - value->payload - 8;
                item.valueSize = n;
                // An oversized value is still reported with its size, but without bytes or text.
                if (n > limits_.maxValueBytes) {
                    item.tooLarge = true;
                } else {
                    item.data.assign(p, p + n);
                    switch (item.dataType) {
                        case 1:
                        case 4: item.stringValue = std::string(reinterpret_cast<const char*>(p), n); break;
                        case 2:
                        case 5: item.stringValue = utf16ToUtf8(p, n); break;
                        // Types that are neither text nor a known number leave stringValue empty;
                        // their bytes stay in data.
                        default: item.stringValue = numberText(item.dataType, p, n); break;
                    }
                }
                into.push_back(std::move(item));
            }
        }
    }

    // One walker for the whole run, so file boxes and in-memory boxes count against the same
    // maxBoxes.
    BoxWalker boxes_;
    QuickTimeMetadataLimits limits_;
    QuickTimeMetadata result_;
};

}  // namespace

QuickTimeMetadata readQuickTimeMetadata(const ReadAt& readAt, std::uint64_t fileSize,
                                        const QuickTimeMetadataLimits& limits) {
    return Walker(readAt, fileSize, limits).run();
}

}  // namespace kelmo
