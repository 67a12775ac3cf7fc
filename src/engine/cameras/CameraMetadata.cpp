/*
 * Works out a clip's log profile by feeding independent pieces of evidence into one Verdict, which
 * holds a profile only while they all agree. detect() first rejects clips it cannot judge, then
 * adds the evidence of the track formats, the file and track metadata, and finally the XML
 * documents from the container and sidecars. Metadata items are gathered into a table per source
 * before being judged, because some evidence needs two values together. Unrecognised evidence
 * counts against a clip, while absent evidence is skipped.
 */
#include "engine/cameras/CameraMetadata.h"

#include "engine/cameras/Sidecars.h"
#include "platform/files/SafeFile.h"

#include <sys/stat.h>

#include <array>
#include <cmath>

namespace kelmo::CameraMetadata {

void Verdict::add(std::optional<CameraProfile> evidence) {
    if (!evidence || (candidate_ && candidate_ != evidence)) {
        spoil();
        return;
    }
    // Spoiling clears the candidate, so later evidence passes the test above; the flag keeps it
    // out. V-Log, S-Log3, V-Log therefore ends with none, not V-Log.
    candidate_ = spoiled_ ? std::nullopt : evidence;
}

void Verdict::spoil() {
    spoiled_ = true;
    candidate_.reset();
}

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through intact.
std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Null means the key is absent, which callers treat differently from an empty value. The pointer
// refers into the table.
const std::string* valueOf(const ValueTable& values, std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Blackmagic cameras name their log as a custom gamma and the colour science apart:
// only "..., Color Science Gen 5" is a known combination.
bool isColorScienceGen5(const std::string* colorScience) {
    if (colorScience == nullptr) return false;
    std::string_view rest(*colorScience);
    std::string_view last;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        // Keeps the last non-empty part: "Film, Color Science Gen 5," still yields " Color Science
        // Gen 5". A part of spaces counts as non-empty, so a trailing ", " makes the match fail.
        if (!part.empty()) last = part;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return !last.empty() && lowercased(trimmed(last)) == "color science gen 5";
}

// Another clip with the same base name beside the clip: its sidecar may describe
// that clip instead.
bool hasSiblingClip(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // Without a slash, npos + 1 wraps to 0, so "a.mov" has an extension (1 > 0). A dot in a folder
    // name or at the start of the file name does not count.
    const bool hasExtension = dot != std::string::npos && dot > slash + 1;
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? lowercased(path.substr(dot + 1)) : std::string();
    static constexpr std::array<std::string_view, 6> clipExtensions = {"mov", "mp4", "m4v", "MOV", "MP4", "M4V"};
    for (const auto other : clipExtensions) {
        // On a case-insensitive volume "clip.MOV" may be "clip.mov" itself, so the clip's own
        // extension is skipped in either case.
        if (lowercased(other) == extension) continue;
        struct stat info {};
        if (::stat((stem + "." + std::string(other)).c_str(), &info) == 0) return true;
    }
    return false;
}

// A document that contradicts the video track describes another clip.
bool contradictsTrack(const CaptureXML& document, const ClipTrackTiming& timing) {
    if (document.width && static_cast<double>(*document.width) != timing.naturalWidth) return true;
    if (document.height && static_cast<double>(*document.height) != timing.naturalHeight) return true;
    // One frame of difference absorbs rounding: 10 s at 29.97 gives 299.7, so 299 and 300 pass and
    // 301 does not. A track length of zero skips the test.
    const double trackFrames = timing.durationSeconds * timing.nominalFrameRate;
    if (document.frames && trackFrames > 0 && std::abs(static_cast<double>(*document.frames) - trackFrames) > 1) {
        return true;
    }
    return false;
}

}  // namespace

void collectValues(const std::vector<ClipMetadataItem>& items, const KeysTable& keys, Verdict& verdict) {
    ValueTable values;
    for (const auto& item : items) {
        std::optional<std::string> name;
        if (item.identifier) name = lowercased(*item.identifier);
        if (item.iTunesKeySpace && item.numericKey) {
            const auto index = *item.numericKey;
            // Checked before the cast to 32 bits, where 0x100000001 would wrap round to key 1.
            if (index < 1 || index > 0xFFFFFFFF) continue;
            const auto entry = keys.find(static_cast<std::uint32_t>(index));
            if (entry == keys.end()) continue;
            name = entry->second;
        }
        // Unwatched items are dropped before their value is looked at, so a huge or missing value
        // there cannot spoil the verdict.
        if (!name || watchedKeys().count(*name) == 0) continue;
        const auto& value = item.stringValue;
        const std::string* earlier = valueOf(values, *name);
        if (!value || value->size() > kPayloadLimit || (earlier != nullptr && *earlier != *value)) {
            verdict.spoil();
            return;
        }
        values[*name] = *value;
    }
    // Judged after the whole source is read, since a gamma and its gamut may come in either order.
    evaluateValues(values, verdict);
}

void evaluateValues(const ValueTable& values, Verdict& verdict) {
    if (const auto* panasonic = valueOf(values, "mdta/com.panasonic.semi-pro.metadata.xml")) {
        const auto document = parseCaptureXML(bytesOf(*panasonic));
        const bool isVLog = document && profileFromCapture(*document) == CameraProfile::vLog;
        // A document that is present but does not prove V-Log adds none, which spoils the verdict.
        verdict.add(isVLog ? std::optional(CameraProfile::vLog) : std::nullopt);
    }

    if (const auto* customGamma = valueOf(values, "mdta/com.apple.proapps.customgamma")) {
        if (lowercased(trimmed(*customGamma)) == "com.blackmagic-design.camera.filmlog") {
            const bool gen5 = isColorScienceGen5(valueOf(values, "mdta/com.blackmagic-design.camera.colorscience"));
            verdict.add(gen5 ? std::optional(CameraProfile::blackmagicGen5) : std::nullopt);
        } else {
            verdict.add(profileForLogFunction(*customGamma));
        }
    }

    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> pairs = {{
        {"mdta/capturegamma", "mdta/capturegamut"},
        {"mdta/capture_gamma", "mdta/capture_gamut"},
        {"mdta/capturegammaequation", "mdta/capturecolorprimaries"},
        {"mdta/capture_gamma_equation", "mdta/capture_color_primaries"},
    }};
    for (const auto& [gammaKey, gamutKey] : pairs) {
        const auto* gamma = valueOf(values, gammaKey);
        const auto* gamut = valueOf(values, gamutKey);
        // Only a pair with both halves absent is skipped. A lone half is still evidence, with
        // empty text standing for the other.
        if (gamma == nullptr && gamut == nullptr) continue;
        verdict.add(matchProfile(gamma ? *gamma : std::string(), gamut ? *gamut : std::string()));
    }
}

// The root element must fit the profile as well: V-Log names found under "NonRealTimeMeta" give
// none.
std::optional<CameraProfile> profileFromCapture(const CaptureXML& document) {
    if (!document.gamma || !document.gamut) return std::nullopt;
    const auto profile = matchProfile(*document.gamma, *document.gamut);
    if (profile == CameraProfile::vLog && document.root == "ClipMain") return profile;
    if ((profile == CameraProfile::sLog3Cine || profile == CameraProfile::sLog3 || profile == CameraProfile::sLog2) &&
        document.root == "NonRealTimeMeta") {
        return profile;
    }
    return std::nullopt;
}

std::optional<CameraProfile> detect(const Url& clip, const ClipFacts& facts, const CancellationToken& cancel) {
    if (!isSafeLocalFileURL(clip) || cancel.isCancelled()) return std::nullopt;
    if (facts.videoTrackCount != 1 || facts.formatDescriptions.empty()) return std::nullopt;

    Verdict verdict;
    const auto& descriptions = facts.formatDescriptions;
    // The next loop passes over descriptions without a log function, so a mix of tagged and
    // untagged ones has to be refused here.
    for (const auto& description : descriptions) {
        if (description.logTransferFunction != descriptions.front().logTransferFunction) return std::nullopt;
    }
    for (const auto& description : descriptions) {
        if (description.logTransferFunction) verdict.add(profileForLogFunction(*description.logTransferFunction));
        if (description.transferFunction == kTransferFunctionHLG || description.transferFunction == kTransferFunctionPQ) {
            verdict.spoil();  // an HDR clip is not a log clip
        }
    }

    ContainerScan scan;
    std::vector<Bytes> sidecars;
    try {
        scan = scanContainer(clip);
        // The scan must come first: its keys table names the file's numbered items. Track items
        // get an empty table, so their numbered ones are skipped.
        collectValues(facts.assetMetadata, scan.keys, verdict);
        collectValues(facts.trackMetadata, {}, verdict);
        if (cancel.isCancelled()) return std::nullopt;
        sidecars = readSidecars(clip);
    } catch (const std::exception&) {
        return std::nullopt;
    }

    // Here the sidecars are the only support for a profile, and they may belong to the sibling.
    // With a candidate or embedded XML they are still read and must agree.
    if (!sidecars.empty() && scan.xmlPayloads.empty() && !verdict.candidate() && hasSiblingClip(clip.path())) {
        return std::nullopt;
    }
    if (sidecars.empty() && scan.xmlPayloads.empty()) {
        return cancel.isCancelled() ? std::nullopt : verdict.candidate();
    }

    // Without timing the documents cannot be checked against the track, so none of them can be
    // relied on.
    if (!facts.timing) return std::nullopt;
    // Points into scan and sidecars, which must stay unchanged until the loop ends.
    std::vector<const Bytes*> documents;
    for (const auto& payload : scan.xmlPayloads) documents.push_back(&payload);
    for (const auto& sidecar : sidecars) documents.push_back(&sidecar);
    for (const Bytes* bytes : documents) {
        const auto document = parseCaptureXML(*bytes);
        if (!document) return std::nullopt;
        if (contradictsTrack(*document, *facts.timing)) return std::nullopt;
        // A document that parses but names no known profile adds none and so overrides a candidate
        // found earlier.
        verdict.add(profileFromCapture(*document));
    }
    return cancel.isCancelled() ? std::nullopt : verdict.candidate();
}

}  // namespace kelmo::CameraMetadata
