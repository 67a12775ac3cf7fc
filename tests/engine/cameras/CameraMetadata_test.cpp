/*
 * Checks how a clip's camera log profile is worked out from its metadata, starting with single
 * names and ending with whole clips on disk. Gamma and gamut names are normalised and matched as a
 * pair, and what each source yields goes into one Verdict, which keeps a candidate only while the
 * evidence agrees. The later tests call detect, which weighs the ClipFacts passed in together with
 * what it finds in the clip's file and in an XML sidecar beside it. Those tests therefore write
 * their files into the fixture's folder before the call. Small builders supply the facts, and
 * plainFacts carries no evidence, so a test adds just the source it is about.
 */
#include "engine/cameras/CameraMetadata.h"

#include "support/BoxWriter.h"
#include "support/ClipFolderTest.h"
#include "support/ResultWithin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace kelmo::CameraMetadata {
namespace {

using test::box;
using test::Bytes;
using test::join;
using test::resultWithin10s;
using Profile = std::optional<CameraProfile>;

// ---- Name matching ----

TEST(CameraNames, normalizeTrimsLowerCasesAndDropsSeparators) {
    EXPECT_EQ(normalize("ARRI LogC3"), "arrilogc3");
    // Parentheses are not separators: the spaces go, but "(ei800)" stays part of the name and has
    // to match as such.
    EXPECT_EQ(normalize("AWG3 (EI 800)"), "awg3(ei800)");
    // The explicit length of 22 keeps the NUL bytes at both ends in the string; built from the
    // bare literal it would end at the first NUL and be empty.
    EXPECT_EQ(normalize(std::string("\0 \t S-Gamut3.Cine_x\r\n\0", 22)), "sgamut3cinex");
    EXPECT_EQ(normalize("\xC2\xA0V-Log\xE3\x80\x80"), "vlog");  // no-break and ideographic spaces
    EXPECT_EQ(trimmed("\xE2\x80\xA8 a b \xE2\x80\x83"), "a b");
    // The euro sign starts with the same byte, E2, as the two spaces trimmed above, so trimming
    // has to compare whole three-byte sequences; cutting by single bytes would break the
    // character.
    EXPECT_EQ(trimmed("\xE2\x82\xAC"), "\xE2\x82\xAC");  // a euro sign is no space
}

// The pair decides, not the gamma alone: "F-Log2" is fLog2 with "ITU-R BT.2020" but fLog2C with
// "F-Gamut C". A gamma that is known but comes with a foreign or empty gamut yields nothing.
TEST(CameraNames, matchProfileNamesEveryProfile) {
    struct Case {
        const char* gamma;
        const char* gamut;
        Profile expected;
    };
    const Case cases[] = {
        {"V-Log", "V-Gamut", CameraProfile::vLog},
        {"Panasonic V-Log L", "V-Gamut", CameraProfile::vLog},
        {"s-log3-cine", "S-Gamut3.Cine", CameraProfile::sLog3Cine},
        {"Sony S-Log3", "S-Gamut3.Cine", CameraProfile::sLog3Cine},
        {"S-Log3", "S-Gamut3", CameraProfile::sLog3},
        {"S-Log2", "S-Gamut", CameraProfile::sLog2},
        {"Apple Log", "Rec. 2020", CameraProfile::appleLog},
        {"Apple Log 2", "Apple Wide Gamut", CameraProfile::appleLog2},
        {"Fujifilm F-Log", "F-Gamut", CameraProfile::fLog},
        {"F-Log2", "ITU-R BT.2020", CameraProfile::fLog2},
        {"F-Log2", "F-Gamut C", CameraProfile::fLog2C},
        {"F-Log2 C", "F-Gamut C", CameraProfile::fLog2C},
        {"Nikon N-Log", "BT.2020", CameraProfile::nLog},
        {"ARRI LogC3", "AWG3 (EI 800)", CameraProfile::logC3},
        {"LogC4", "ARRI Wide Gamut 4", CameraProfile::logC4},
        {"RED Log3G10", "REDWideGamutRGB", CameraProfile::redLog3G10},
        {"REDLog3G10", "REDWideGamutRGB", CameraProfile::redLog3G10},
        {"Blackmagic Film Gen 5", "Blackmagic Wide Gamut Gen 5", CameraProfile::blackmagicGen5},
        {"DaVinci Intermediate", "DWG", CameraProfile::davinciIntermediate},
        {"Canon Log 2", "Cinema Gamut", CameraProfile::canonLog2},
        {"C-Log2", "ITU 2020", CameraProfile::canonLog2BT2020},
        {"Canon Log 2", "BT.709", CameraProfile::canonLog2BT709},
        {"Canon Log 3", "Cinema Gamut", CameraProfile::canonLog3},
        {"C-Log3", "ITUR 2020", CameraProfile::canonLog3BT2020},
        {"Canon Log 3", "BT.709", CameraProfile::canonLog3BT709},
        {"DJI D-Log", "D-Gamut", CameraProfile::dLog},
        // A prefix counts only for its own maker; gamuts are never stripped.
        {"Sony V-Log", "V-Gamut", std::nullopt},
        {"V-Log", "Panasonic V-Gamut", std::nullopt},
        {"Apple Apple Log", "Rec2020", std::nullopt},
        {"V-Log", "S-Gamut3", std::nullopt},
        {"", "", std::nullopt},
        {"S-Log3", "", std::nullopt},
    };
    // A set, because several rows lead to the same profile and each profile must count once.
    std::set<CameraProfile> named;
    for (const auto& c : cases) {
        // The names are streamed so that a failure tells which row of the table broke.
        EXPECT_EQ(matchProfile(c.gamma, c.gamut), c.expected) << c.gamma << " / " << c.gamut;
        if (c.expected) named.insert(*c.expected);
    }
    // Ties the table to the full number of profiles: one that is counted in kCameraProfileCount
    // but has no row here makes the test fail.
    EXPECT_EQ(named.size(), kCameraProfileCount);
}

TEST(CameraNames, logFunctionsAreComparedWithoutRegardToCase) {
    // Surrounding whitespace is ignored as well as case. Only the identifier form is accepted, so
    // the display name two lines further down gives nothing.
    EXPECT_EQ(profileForLogFunction(" COM.Apple.Log\n"), CameraProfile::appleLog);
    EXPECT_EQ(profileForLogFunction(kLogTransferFunctionAppleLog2), CameraProfile::appleLog2);
    EXPECT_EQ(profileForLogFunction("Apple Log"), std::nullopt);
    EXPECT_EQ(profileForLogFunction(""), std::nullopt);
}

// ---- The verdict and the value evidence ----

TEST(Verdict, holdsAProfileOnlyWhileAllEvidenceAgrees) {
    // Repeating the same profile is agreement and changes nothing; the first different one clears
    // the candidate for good.
    Verdict verdict;
    verdict.add(CameraProfile::sLog3);
    verdict.add(CameraProfile::sLog3);
    EXPECT_EQ(verdict.candidate(), CameraProfile::sLog3);
    verdict.add(CameraProfile::sLog3Cine);
    EXPECT_EQ(verdict.candidate(), std::nullopt);
    EXPECT_TRUE(verdict.spoiled());
    verdict.add(CameraProfile::sLog3Cine);  // once spoiled, nothing revives it
    EXPECT_EQ(verdict.candidate(), std::nullopt);

    // Evidence that names no known profile is not the same as no evidence. Adding nullopt spoils
    // the verdict even when it comes first, so the good profile after it no longer counts.
    Verdict unrecognised;
    unrecognised.add(std::nullopt);
    unrecognised.add(CameraProfile::vLog);
    EXPECT_EQ(unrecognised.candidate(), std::nullopt);
}

// Uses a fresh Verdict for each call, so a spoiled result cannot leak from one expectation into
// the next.
Profile evaluate(const ValueTable& values) {
    Verdict verdict;
    evaluateValues(values, verdict);
    return verdict.candidate();
}

// This one is a value stored under kGamma; the three constants below are item identifiers. Those
// begin with the five characters "mdta/", which later tests cut off with substr(5) where the
// namespace is passed separately.
const std::string kFilmLog = "com.blackmagic-design.camera.filmlog";
const std::string kGamma = "mdta/com.apple.proapps.customgamma";
const std::string kScience = "mdta/com.blackmagic-design.camera.colorscience";
const std::string kPanasonic = "mdta/com.panasonic.semi-pro.metadata.xml";

const std::string kClipMain =
    "<ClipMain><CameraUnitMetadata><CaptureGamma>V-Log</CaptureGamma><CaptureGamut>V-Gamut</CaptureGamut>"
    "</CameraUnitMetadata></ClipMain>";

// The film log gamma alone is not enough, because the generation is stated in a second item.
// Without that item, with another generation, or with nothing but commas in it, there is no
// profile.
TEST(EvaluateValues, blackmagicFilmLogNeedsColorScienceGen5) {
    EXPECT_EQ(evaluate({{kGamma, kFilmLog}, {kScience, "Blackmagic Design, Color Science Gen 5"}}),
              CameraProfile::blackmagicGen5);
    // The generation is found whatever its case, with or without the maker's name before it, and
    // empty parts after the commas do no harm.
    EXPECT_EQ(evaluate({{kGamma, " COM.Blackmagic-Design.Camera.FilmLog\n"}, {kScience, "color science gen 5 ,,"}}),
              CameraProfile::blackmagicGen5);
    EXPECT_EQ(evaluate({{kGamma, kFilmLog}}), std::nullopt);
    EXPECT_EQ(evaluate({{kGamma, kFilmLog}, {kScience, "Blackmagic Design, Color Science Gen 4"}}), std::nullopt);
    EXPECT_EQ(evaluate({{kGamma, kFilmLog}, {kScience, ",,"}}), std::nullopt);
    // The first two items would be enough for a profile, but the capture pair names a different
    // one, and the conflict leaves none.
    EXPECT_EQ(evaluate({{kGamma, kFilmLog}, {kScience, "Color Science Gen 5"}, {"mdta/capturegamma", "V-Log"},
                        {"mdta/capturegamut", "V-Gamut"}}),
              std::nullopt);
}

TEST(EvaluateValues, otherEvidenceOfTheValues) {
    EXPECT_EQ(evaluate({{kGamma, "com.apple.log"}}), CameraProfile::appleLog);
    // A custom gamma that is not recognised gives no profile.
    EXPECT_EQ(evaluate({{kGamma, "something else"}}), std::nullopt);
    // The gamma and gamut pair may sit under several key spellings; this is one of them, and the
    // tests below use others.
    EXPECT_EQ(evaluate({{"mdta/capture_gamma_equation", "Canon Log 3"}, {"mdta/capture_color_primaries", "BT.709"}}),
              CameraProfile::canonLog3BT709);
    EXPECT_EQ(evaluate({{"mdta/capturegamut", "S-Gamut3.Cine"}}), std::nullopt);  // a gamut without its gamma
    // Two complete pairs under different spellings are both weighed, and they agree here, so the
    // profile stands.
    EXPECT_EQ(evaluate({{"mdta/capturegamma", "S-Log3"}, {"mdta/capturegamut", "S-Gamut3"},
                        {"mdta/capture_gamma", "S-Log3"}, {"mdta/capture_gamut", "S-Gamut3"}}),
              CameraProfile::sLog3);
    // The value under this key is itself an XML document. One without the capture elements, or
    // text that is not XML, names no profile.
    EXPECT_EQ(evaluate({{kPanasonic, kClipMain}}), CameraProfile::vLog);
    EXPECT_EQ(evaluate({{kPanasonic, "<ClipMain/>"}}), std::nullopt);
    EXPECT_EQ(evaluate({{kPanasonic, "not xml"}}), std::nullopt);
    EXPECT_EQ(evaluate({}), std::nullopt);
}

// The root element decides which profiles a document may name. Swapping the roots makes both
// refuse, although the gamma and gamut are still a valid pair.
TEST(ProfileFromCapture, eachDocumentKindNamesOnlyItsOwnProfiles) {
    CaptureXML sony;
    sony.root = "NonRealTimeMeta";
    sony.gamma = "s-log3-cine";
    sony.gamut = "S-Gamut3.Cine";
    EXPECT_EQ(profileFromCapture(sony), CameraProfile::sLog3Cine);
    // As with plain values, a gamma without its gamut is not enough.
    sony.gamut.reset();
    EXPECT_EQ(profileFromCapture(sony), std::nullopt);

    CaptureXML panasonic;
    panasonic.root = "ClipMain";
    panasonic.gamma = "V-Log";
    panasonic.gamut = "V-Gamut";
    EXPECT_EQ(profileFromCapture(panasonic), CameraProfile::vLog);
    panasonic.root = "NonRealTimeMeta";
    EXPECT_EQ(profileFromCapture(panasonic), std::nullopt);
    // The gamut was reset above and has to be put back, otherwise the missing gamut and not the
    // wrong root would explain the refusal.
    sony.gamut = "S-Gamut3.Cine";
    sony.root = "ClipMain";
    EXPECT_EQ(profileFromCapture(sony), std::nullopt);
}

// Builds an item that carries its own identifier. A nullopt value stands for an item whose value
// could not be had as a string.
ClipMetadataItem item(std::string identifier, std::optional<std::string> value) {
    ClipMetadataItem result;
    result.identifier = std::move(identifier);
    result.stringValue = std::move(value);
    return result;
}

// Builds an item known only by number; it gets a name through a KeysTable entry with the same
// number.
ClipMetadataItem numbered(std::int64_t key, std::string value) {
    ClipMetadataItem result;
    result.iTunesKeySpace = true;
    result.numericKey = key;
    result.stringValue = std::move(value);
    return result;
}

// Like evaluate, but starts from raw items, so naming them and refusing bad values are covered
// too. With the default empty table, numbered items stay without a name.
Profile collect(const std::vector<ClipMetadataItem>& items, const KeysTable& keys = {}) {
    Verdict verdict;
    collectValues(items, keys, verdict);
    return verdict.candidate();
}

TEST(CollectValues, namesItemsAndRefusesBadValues) {
    const KeysTable keys{{2, kGamma}};
    // Number 2 is in the table and resolves to kGamma; number 3 in the next check is not, so the
    // same value yields nothing.
    EXPECT_EQ(collect({numbered(2, "com.apple.log")}, keys), CameraProfile::appleLog);
    EXPECT_EQ(collect({numbered(3, "com.apple.log")}, keys), std::nullopt);
    EXPECT_EQ(collect({item("MDTA/Com.Apple.ProApps.CustomGamma", "com.apple.log")}), CameraProfile::appleLog);
    EXPECT_EQ(collect({item("mdta/com.apple.quicktime.make", std::nullopt), item(kGamma, "com.apple.log")}),
              CameraProfile::appleLog);  // unwatched items are not read
    // The same key twice is accepted while the values are equal; two different values, as in the
    // next check, are refused.
    EXPECT_EQ(collect({item(kGamma, "com.apple.log"), item(kGamma, "com.apple.log")}), CameraProfile::appleLog);

    EXPECT_EQ(collect({item(kGamma, "com.apple.log"), item(kGamma, "com.apple.log2")}), std::nullopt);
    EXPECT_EQ(collect({item(kGamma, std::nullopt)}), std::nullopt);
    // One character over the limit. The value is refused for a watched key, not cut down to size.
    EXPECT_EQ(collect({item(kGamma, std::string(kPayloadLimit + 1, 'a'))}), std::nullopt);

    // A spoiled source stops at once: a good verdict from before does not survive it.
    Verdict verdict;
    verdict.add(CameraProfile::appleLog);
    // The item without a value comes first, so the good one after it must not bring the candidate
    // back either.
    collectValues({item(kGamma, std::nullopt), item(kGamma, "com.apple.log")}, {}, verdict);
    EXPECT_EQ(verdict.candidate(), std::nullopt);
}

// ---- Detection over clips written to disk ----

ClipFacts plainFacts() {
    // Facts that point to no profile. The timing fits sonySidecar: the width is 3840, and 10
    // seconds at 25 frames a second make the 250 frames given there as Duration.
    ClipFacts facts;
    facts.videoTrackCount = 1;
    facts.formatDescriptions = {ClipFormatDescription{}};
    facts.timing = ClipTrackTiming{3840, 2160, 25, 10};
    return facts;
}

// Facts that are enough for a profile by themselves. Tests use them to show that something else,
// such as a bad file or sidecar, takes the result away.
ClipFacts appleLogFacts() {
    ClipFacts facts = plainFacts();
    facts.formatDescriptions[0].logTransferFunction = std::string(kLogTransferFunctionAppleLog);
    return facts;
}

// Takes the facts by value, so the caller's copy stays as it was, and replaces any asset items
// already there.
ClipFacts withAssetItems(ClipFacts facts, std::vector<ClipMetadataItem> items) {
    facts.assetMetadata = std::move(items);
    return facts;
}

// With the default arguments the document matches plainFacts. Another pixel value changes the
// stated width, and extraGroup is inserted after the first group inside the acquisition record.
std::string sonySidecar(std::string_view pixel = "3840", std::string_view extraGroup = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
                       "<Duration value=\"250\"/>"
                       "<VideoFormat><VideoLayout pixel=\"") +
           std::string(pixel) +
           "\" numOfVerticalLine=\"2160\" aspectRatio=\"16:9\"/></VideoFormat>"
           "<AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">"
           "<Item name=\"CaptureGammaEquation\" value=\"s-log3-cine\"/>"
           "<Item name=\"CaptureColorPrimaries\" value=\"S-Gamut3.Cine\"/>"
           "</Group>" +
           std::string(extraGroup) + "</AcquisitionRecord></NonRealTimeMeta>";
}

// Adds nothing to its base, from which the tests take folder, where they write files, and clip,
// the URL most of them pass to detect.
class DetectTest : public test::ClipFolderTest {};

TEST_F(DetectTest, needsExactlyOneVideoTrackWithAFormat) {
    EXPECT_EQ(detect(clip, appleLogFacts()), CameraProfile::appleLog);
    // The Apple log function stays in the facts, so the track count is the sole reason for the
    // refusal.
    for (std::size_t tracks : {0u, 2u}) {
        ClipFacts facts = appleLogFacts();
        facts.videoTrackCount = tracks;
        EXPECT_EQ(detect(clip, facts), std::nullopt) << tracks;
    }
    ClipFacts noFormat = appleLogFacts();
    noFormat.formatDescriptions.clear();
    EXPECT_EQ(detect(clip, noFormat), std::nullopt);
}

TEST_F(DetectTest, theLogTransferFunctionMustAgreeAndAnHdrClipIsNoLogClip) {
    ClipFacts same = appleLogFacts();
    same.formatDescriptions.push_back(same.formatDescriptions[0]);
    EXPECT_EQ(detect(clip, same), CameraProfile::appleLog);

    ClipFacts different = same;
    different.formatDescriptions[1].logTransferFunction = std::string(kLogTransferFunctionAppleLog2);
    EXPECT_EQ(detect(clip, different), std::nullopt);
    ClipFacts oneMissing = same;
    // A description without a log function beside one that has it counts as disagreement, not as a
    // gap to be filled from the other.
    oneMissing.formatDescriptions[1].logTransferFunction.reset();
    EXPECT_EQ(detect(clip, oneMissing), std::nullopt);

    for (const int code : {16, 18}) {
        ClipFacts hdr = appleLogFacts();
        hdr.formatDescriptions[0].transferFunction = transferFunctionForCode(code);
        // Stops if the code has no name, because the next check would then run on a clip that has
        // no HDR transfer function at all.
        ASSERT_TRUE(hdr.formatDescriptions[0].transferFunction);
        EXPECT_EQ(detect(clip, hdr), std::nullopt) << code;
    }
    // A transfer function outside the two HDR codes does not stand against the log function.
    ClipFacts sdr = appleLogFacts();
    sdr.formatDescriptions[0].transferFunction = "ITU_R_709_2";
    EXPECT_EQ(detect(clip, sdr), CameraProfile::appleLog);
    // Code 1 is not mapped, which is why the name above is written out by hand.
    EXPECT_EQ(transferFunctionForCode(1), std::nullopt);

    // Nothing at all is no detection.
    EXPECT_EQ(detect(clip, plainFacts()), std::nullopt);
}

TEST_F(DetectTest, metadataItemsOfTheFileAndTheTrack) {
    EXPECT_EQ(detect(clip, withAssetItems(plainFacts(), {item(kGamma, kFilmLog),
                                                        item(kScience, "Blackmagic Design, Color Science Gen 5")})),
              CameraProfile::blackmagicGen5);
    EXPECT_EQ(detect(clip, withAssetItems(plainFacts(), {item(kGamma, kFilmLog)})), std::nullopt);

    ClipFacts track = plainFacts();
    track.trackMetadata = {item("mdta/capturegamma", "Canon Log 3"), item("mdta/capturegamut", "BT.709")};
    EXPECT_EQ(detect(clip, track), CameraProfile::canonLog3BT709);
    // A gamut alone in the track's metadata gives nothing, just as in the value tests.
    track.trackMetadata = {item("mdta/capturegamut", "BT.709")};
    EXPECT_EQ(detect(clip, track), std::nullopt);

    // The file's and the track's evidence must agree, and agree with the format.
    ClipFacts both = withAssetItems(appleLogFacts(), {item(kGamma, "com.apple.log")});
    EXPECT_EQ(detect(clip, both), CameraProfile::appleLog);
    // The file's items still agree with the format here; the track's pair alone breaks the
    // agreement.
    both.trackMetadata = {item("mdta/capture_gamma", "S-Log3"), item("mdta/capture_gamut", "S-Gamut3")};
    EXPECT_EQ(detect(clip, both), std::nullopt);

    EXPECT_EQ(detect(clip, withAssetItems(plainFacts(), {item(kPanasonic, kClipMain)})), CameraProfile::vLog);
    std::string sonyRoot = kClipMain;
    // find hits the opening tag, and rfind on the next line the closing one. Renaming both keeps
    // the XML well formed, so the refusal comes from the root and not from a parse error.
    sonyRoot.replace(sonyRoot.find("ClipMain"), 8, "NonRealTimeMeta");
    sonyRoot.replace(sonyRoot.rfind("ClipMain"), 8, "NonRealTimeMeta");
    EXPECT_EQ(detect(clip, withAssetItems(plainFacts(), {item(kPanasonic, sonyRoot)})), std::nullopt);
}

TEST_F(DetectTest, numberedItemsAreNamedThroughTheFilesKeysTable) {
    const auto keyed = folder.write(
        "K.MOV", join({box("ftyp", Bytes(8)),
                       box("moov", {test::udtaMetaKeys({{"mdta", "com.apple.quicktime.make"}, {"mdta", kGamma.substr(5)}})})}));
    // The gamma is the second entry in the keys box, so numbering starts at 1. Number 3 lies past
    // the end of the two entries and names nothing.
    EXPECT_EQ(detect(keyed, withAssetItems(plainFacts(), {numbered(2, "com.apple.log")})), CameraProfile::appleLog);
    EXPECT_EQ(detect(keyed, withAssetItems(plainFacts(), {numbered(3, "com.apple.log")})), std::nullopt);
    // The track's items are not named through the file's table.
    ClipFacts track = plainFacts();
    track.trackMetadata = {numbered(2, "com.apple.log")};
    EXPECT_EQ(detect(keyed, track), std::nullopt);
}

TEST_F(DetectTest, aWalkThatFailsGivesNoneWhateverElseIsThere) {
    const auto twoKeys = folder.write(
        "T.MOV", box("moov", {box("udta", {box("meta", {test::hdlr("mdta"), test::keys({{"mdta", kGamma.substr(5)}}),
                                                       test::keys({{"mdta", kGamma.substr(5)}})})})}));
    const auto fiveXml = folder.write("F.MOV", test::nrtmMeta({"<a/>", "<a/>", "<a/>", "<a/>", "<a/>"}));
    const auto oversized = folder.write("O.MOV", test::nrtmMeta({std::string(kPayloadLimit, ' ')}));
    const auto facts = withAssetItems(appleLogFacts(), {item(kGamma, "com.apple.log")});
    // The same facts have to succeed on the ordinary clip first; only then does a nullopt in the
    // loop come from the contents of the broken files.
    ASSERT_EQ(detect(clip, facts), CameraProfile::appleLog);
    for (const auto& broken : {twoKeys, fiveXml, oversized}) EXPECT_EQ(detect(broken, facts), std::nullopt) << broken.string();
}

TEST_F(DetectTest, xmlEmbeddedInTheFileIsEvidence) {
    const auto embedded = folder.write("E.MP4", join({box("ftyp", Bytes(8)), test::nrtmMeta({sonySidecar()}),
                                                      test::boxWithSizeField("mdat", 0)}));
    // The last box has a size field of 0, which in the ISO file format means that it runs to the
    // end of the file. The walk has to accept that and still use the XML found before it.
    EXPECT_EQ(detect(embedded, plainFacts()), CameraProfile::sLog3Cine);
    // The embedded XML and the format description name different profiles, so neither wins.
    EXPECT_EQ(detect(embedded, appleLogFacts()), std::nullopt);
    const auto unparsable = folder.write("U.MP4", test::nrtmMeta({"<NonRealTimeMeta>"}));
    // The root element is never closed, so the XML cannot be parsed and there is no profile.
    EXPECT_EQ(detect(unparsable, plainFacts()), std::nullopt);
}

TEST_F(DetectTest, aSonySidecarThatMatchesTheTrack) {
    folder.write("C0001M01.XML", sonySidecar());
    // The facts hold no evidence here, so the profile can come from the sidecar alone.
    EXPECT_EQ(detect(clip, plainFacts()), CameraProfile::sLog3Cine);

    ClipFacts otherSize = plainFacts();
    // The sidecar states 3840 pixels, so a track 1920 wide is treated as another clip and the
    // sidecar does not speak for it.
    otherSize.timing->naturalWidth = 1920;
    EXPECT_EQ(detect(clip, otherSize), std::nullopt);
    // The sidecar's 250 frames against the track's length at 25 frames a second: up
    // to one frame apart is the same clip, more is another.
    struct Length {
        double seconds;
        bool matches;
    };
    // At 25 frames a second, 10.038 s is 250.95 frames, 0.95 away from 250 and accepted, while
    // 10.042 s is 251.05 frames, 1.05 away and refused. On the short side, 9.962 s gives 249.05
    // and 9.958 s gives 248.95.
    for (const Length length : {Length{10.0, true}, Length{10.038, true}, Length{9.962, true}, Length{10.042, false},
                                Length{9.958, false}, Length{10.06, false}}) {
        ClipFacts facts = plainFacts();
        facts.timing->durationSeconds = length.seconds;
        EXPECT_EQ(detect(clip, facts), length.matches ? std::optional(CameraProfile::sLog3Cine) : std::nullopt)
            << length.seconds * 25 << " frames";
    }
    // Without timing there is nothing to hold the sidecar against, and an unchecked sidecar is not
    // used.
    ClipFacts noTiming = plainFacts();
    noTiming.timing.reset();
    EXPECT_EQ(detect(clip, noTiming), std::nullopt);

    // A second group of the same name, even an empty one, makes the sidecar unusable.
    folder.write("C0001M01.XML", sonySidecar("3840", "<Group name=\"CameraUnitMetadataSet\"/>"));
    EXPECT_EQ(detect(clip, plainFacts()), std::nullopt);
}

TEST_F(DetectTest, refusedOrOversizedSidecarsGiveNone) {
    const std::string sidecar = sonySidecar();
    // Starts at the root element, leaving out the XML declaration, so that a DOCTYPE can be put in
    // front.
    const auto body = sidecar.substr(sidecar.find("<NonRealTimeMeta"));
    // The 18 characters cut off are the closing tag "</NonRealTimeMeta>", which is put back after
    // the entity declaration. The third text is a good document followed by spaces, which XML
    // allows there, so its size alone is the reason for refusal.
    for (const std::string& text : {"<!DOCTYPE NonRealTimeMeta>" + body,
                                    body.substr(0, body.size() - 18) + "<!ENTITY e \"x\"></NonRealTimeMeta>",
                                    sidecar + std::string(kPayloadLimit, ' ')}) {
        folder.write("C0001M01.XML", text);
        EXPECT_EQ(detect(clip, plainFacts()), std::nullopt);
    }
    // A sidecar next to other evidence still has to parse.
    folder.write("C0001M01.XML", "<!DOCTYPE x><x/>");
    EXPECT_EQ(detect(clip, appleLogFacts()), std::nullopt);
}

TEST_F(DetectTest, aSidecarBesideTwoClipsOfOneNameBelongsToNeither) {
    folder.write("C0001M01.XML", sonySidecar());
    // Shares the name C0001 with the fixture's clip, so the sidecar can no longer be tied to one
    // of them.
    const auto mov = folder.write("C0001.MOV", test::plainClip());
    EXPECT_EQ(detect(clip, plainFacts()), std::nullopt);
    EXPECT_EQ(detect(mov, plainFacts()), std::nullopt);
    // A clip of another name, or of the same extension in other letters, is no sibling.
    const auto lone = folder.write("C0002.mp4", test::plainClip());
    // Starts with the clip's name but ends in txt, so it does not count as a second clip called
    // C0002.
    folder.write("C0002.MP4.txt", "x");
    folder.write("C0002M01.XML", sonySidecar());
    EXPECT_EQ(detect(lone, plainFacts()), CameraProfile::sLog3Cine);

    // When the clip's own metadata already names the profile, the sidecar confirms it.
    ClipFacts named = plainFacts();
    named.trackMetadata = {item("mdta/capturegammaequation", "S-Log3-Cine"),
                           item("mdta/capturecolorprimaries", "S-Gamut3.Cine")};
    // C0001.MOV is still in the folder, so the sidecar could not name the profile on its own here;
    // the track's own pair does.
    EXPECT_EQ(detect(clip, named), CameraProfile::sLog3Cine);
}

TEST_F(DetectTest, aPipeNamedLikeASidecarDoesNotBlock) {
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. Both names that could be taken for a sidecar of the clip are covered.
    ASSERT_EQ(::mkfifo(folder.pathOf("C0001M01.XML").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.pathOf("C0001.XML").c_str(), 0600), 0);
    // The clip is copied into the lambda, so the call does not depend on the fixture if it is
    // still blocked when the wait ends.
    const auto detection = resultWithin10s([clip = clip] { return detect(clip, appleLogFacts()); });
    ASSERT_TRUE(detection) << "blocked on a pipe";
    // The outer optional tells whether the call finished, the inner one is the verdict. The pipes
    // are passed over, unlike a sidecar that fails to parse, which would leave no profile.
    EXPECT_EQ(*detection, CameraProfile::appleLog);
}

TEST_F(DetectTest, refusesUnsafeUrlsAndHonoursCancellation) {
    // The facts alone would name a profile in all of these calls, so each nullopt is due to the
    // URL: a fragment, a scheme other than file, or a file that does not exist.
    EXPECT_EQ(detect(*Url::parse(clip.string() + "#x"), appleLogFacts()), std::nullopt);
    EXPECT_EQ(detect(*Url::parse("https://example.com/C0001.MP4"), appleLogFacts()), std::nullopt);
    EXPECT_EQ(detect(folder.urlOf("missing.MP4"), appleLogFacts()), std::nullopt);
    const CancellationToken cancelled;
    // Cancelled before the call, so detect has to give up the result although the evidence is
    // complete.
    cancelled.cancel();
    EXPECT_EQ(detect(clip, appleLogFacts(), cancelled), std::nullopt);
}

TEST(DetectCorpus, aRealSonyHeaderWithoutLogMetadataIsNotDetected) {
    // The path is joined by literal concatenation, so KELMO_TEST_DATA has to be defined as a
    // string literal.
    const auto clip = Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_sony-a7-xavc.MP4");
    ClipFacts facts;
    facts.videoTrackCount = 1;
    facts.formatDescriptions = {ClipFormatDescription{std::nullopt, "ITU_R_709_2"}};
    facts.timing = ClipTrackTiming{1920, 1080, 50, 0};
    EXPECT_EQ(detect(clip, facts), std::nullopt);
    // The nullopt above could also come from a walk that failed. Adding a log function and getting
    // its profile rules that out.
    facts.formatDescriptions[0].logTransferFunction = std::string(kLogTransferFunctionAppleLog);
    EXPECT_EQ(detect(clip, facts), CameraProfile::appleLog);  // the walk itself raises nothing
}

}  // namespace
}  // namespace kelmo::CameraMetadata
