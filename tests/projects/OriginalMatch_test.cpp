// Matching moved originals in a chosen folder: the folder itself, the names found
// there, the files in use, the content probes, cancellation and the stamps. Every
// folder and file is real and made by the test.
#include "projects/OriginalRelink.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaAsset.h"
#include "projects/RelinkFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace kelmo {
namespace {

using namespace OriginalRelink;
using test::problemOf;
namespace fs = std::filesystem;

// Exercises match() and its helpers on real files under a temporary root, so inodes, links and
// timestamps behave as they do in the application. A test creates a chosen folder, builds a
// request for originals saved under "Old", and then checks either the returned matches or the one
// sentence that explains the refusal. The checks run from the folder itself, through the names in
// it and the files already in use, to the content probe. Stamps, folder grouping and path sorting
// are tested directly at the end, without a request.
class OriginalMatchTest : public ::testing::Test, protected test::RelinkRoot {
protected:
    // The originals saved in "Old" (which no longer exists) under these names.
    Request requestFor(std::initializer_list<std::string> names) const {
        // The list of originals starts empty and is filled in the order of the names, which is the
        // order the matches are expected in. Nothing is created on disk here.
        Request request{Url::fromFilePath(pathOf("Old").string(), true), {}};
        for (const auto& name : names) request.originals.push_back(url("Old/" + name));
        return request;
    }
    std::vector<Match> matchIn(const Request& request, const Url& chosen, const IdentitySet& present = {},
                               const URLSet& projectURLs = {}, const SecondsTable& needed = {},
                               const URLSet& sound = {}, const CancellationToken& cancel = CancellationToken::none()) {
        // The readable test comes from the fixture, so a path put into denied counts as unreadable
        // although the file exists.
        return match(request, chosen, present, projectURLs, needed, sound, {readable(), cancel});
    }
    std::string sentence(const Request& request, const Url& chosen, const IdentitySet& present = {},
                         const URLSet& projectURLs = {}, const SecondsTable& needed = {}, const URLSet& sound = {}) {
        // Yields the problem's message, or "(no problem)" when matching succeeds, so one
        // comparison covers both outcomes. The matches themselves are dropped, and so a test that
        // needs them calls matchIn.
        return problemOf([&] { matchIn(request, chosen, present, projectURLs, needed, sound); });
    }
};

TEST_F(OriginalMatchTest, TheFileOfTheSameNameIsProposedWithItsStamp) {
    const Url chosen = folder("New");
    jpeg("New/IMG_1.jpg", 1);
    jpeg("New/IMG_2.JPG", 2);
    jpeg("New/other.jpg", 3);
    // The names are asked for in the reverse of their creation and alphabetical order. The results
    // can then only line up if they follow the request and not the directory listing.
    const Request request = requestFor({"IMG_2.JPG", "IMG_1.jpg"});
    const std::vector<Match> matches = matchIn(request, chosen);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].original, request.originals[0]);
    EXPECT_EQ(matches[0].candidate.path(), pathOf("New/IMG_2.JPG").string());
    EXPECT_EQ(matches[1].candidate.path(), pathOf("New/IMG_1.jpg").string());
    EXPECT_EQ(matches[0].stamp, lstatStamp(matches[0].candidate));
    EXPECT_TRUE(matchIn(requestFor({}), chosen).empty());  // no originals: nothing, once the folder passes
}

TEST_F(OriginalMatchTest, TheChosenFolderMustBeAPlainDirectory) {
    const Url real = folder("New");
    // The requested name exists in the real folder, so the refusals below come from the folder and
    // not from a missing file.
    jpeg("New/a.jpg");
    // The link leads to a folder that would match. Only its being a link can make it fail.
    fs::create_directory_symlink(pathOf("New"), pathOf("Linked"));
    text("Not a folder");
    const Url control = folder("Bad\x01name");
    // The bytes are U+202E, which reverses the displayed direction of the text after it. The next
    // name holds U+2028, a line separator. Neither is an ASCII control character, so testing for
    // those alone would let both through.
    const Url format = folder("Bad\xE2\x80\xAEname");
    const Url lineBreak = folder("Bad\xE2\x80\xA8name");
    const Url cases[] = {
        Url::fromFilePath(pathOf("Linked").string(), true),
        Url::fromFilePath(pathOf("Not a folder").string(), true),
        Url::fromFilePath(pathOf("Missing").string(), true),
        control,
        format,
        lineBreak,
        Url::fromFilePath("/", true),
        Url::parse(real.string() + "?q").value(),
        Url::parse(real.string() + "#f").value(),
        Url::parse("file://server" + real.encodedPath()).value(),
        Url::parse("New/", Url::fromFilePath(root.string(), true)).value(),  // relative, with a base
    };
    const Request request = requestFor({"a.jpg"});
    for (const Url& chosen : cases) EXPECT_EQ(sentence(request, chosen), kFolderNotDirect) << chosen.string();
    // The counterpart to the refusals: the same request succeeds once the plain folder is given
    // directly.
    EXPECT_EQ(matchIn(request, real).size(), 1u);
}

TEST_F(OriginalMatchTest, NamesThatDifferOnlyInCaseInTheFolderAreRefusedFirst) {
    const Url chosen = folder("New");
    jpeg("New/IMG_1.jpg");
    // Needs a case-sensitive file system. Elsewhere this would write to the first file again and
    // leave no duplicate to find.
    jpeg("New/img_1.JPG");
    jpeg("New/IMG_2.jpg");
    // Refused before any original is looked at, also when an earlier one is missing.
    EXPECT_EQ(sentence(requestFor({"missing.jpg", "IMG_1.jpg"}), chosen), kDuplicateNames);
    // Duplicates of a name nobody asks for do not matter.
    EXPECT_EQ(matchIn(requestFor({"IMG_2.jpg"}), chosen).size(), 1u);
}

TEST_F(OriginalMatchTest, OnlyAPlainReadableNonEmptyFileOfExactlyTheNameIsFound) {
    const Url chosen = folder("New");
    jpeg("New/img_1.jpg");
    jpeg("New/target.jpg");
    // The target is a proper JPEG in the same folder, so following the link would produce a match.
    // The expected failure shows that links are not followed.
    fs::create_symlink(pathOf("New/target.jpg"), pathOf("New/link.jpg"));
    folder("New/folder.jpg");
    text("New/empty.jpg", "");
    jpeg("New/denied.jpg");
    // Denies by path string and leaves the permission bits alone, so the result doesn't depend on
    // the user running the test.
    denied.insert(pathOf("New/denied.jpg").string());
    const std::pair<const char*, const char*> cases[] = {
        {"IMG_1.JPG", "saved in upper case, only lower case there"},
        {"link.jpg", "a symbolic link"},
        {"folder.jpg", "a folder"},
        {"empty.jpg", "an empty file"},
        {"denied.jpg", "unreadable"},
        {"absent.jpg", "not there"},
    };
    // All six causes give the same sentence, built from the saved name. For the first case that is
    // "IMG_1.JPG", not the lower case spelling found on disk.
    for (const auto& [name, what] : cases)
        EXPECT_EQ(sentence(requestFor({name}), chosen), notFoundMessage(name)) << what;
    // The loop compares the message function with itself, so the wording is pinned once here as
    // literal text.
    EXPECT_EQ(notFoundMessage("IMG_1.JPG"),
              "Couldn\u2019t find a readable original named \u201CIMG_1.JPG\u201D. Check the exact name and folder.");
}

TEST_F(OriginalMatchTest, AFolderOfManyUnrelatedFilesOrOddNamesFindsNothing) {
    const Url chosen = folder("Many");
    // The large count makes the search pass over many names that don't match before it can report
    // the missing one.
    for (int i = 0; i < 10'000; ++i) text("Many/unrelated " + std::to_string(i) + ".txt");
    // Dropping the line break would turn this name into "IMG1.jpg", the one requested. The next
    // name would become the same without its invisible character, so neither may be cleaned up
    // before comparing.
    text("Many/IMG\n1.jpg");
    // The literal is split because a hex escape takes in all hex digits after it, and the "1"
    // would otherwise become part of the last byte.
    text("Many/IMG\xE2\x80\x8B" "1.jpg");  // a zero width space inside
    EXPECT_EQ(sentence(requestFor({"IMG1.jpg"}), chosen), notFoundMessage("IMG1.jpg"));
}

TEST_F(OriginalMatchTest, ACanonicallyEquivalentSpellingInTheFolderIsTheSameName) {
    const Url chosen = folder("New");
    jpeg("New/Cafe\xCC\x81.jpg");  // decomposed on disk
    // Here é is the single character U+00E9, while the name on disk is "e" followed by the
    // combining accent U+0301. The bytes differ, so a plain string comparison would miss the file.
    const auto matches = matchIn(requestFor({"Caf\xC3\xA9.jpg"}), chosen);  // saved precomposed
    ASSERT_EQ(matches.size(), 1u);
    // The candidate keeps the spelling from disk. On a file system that compares bytes, the saved
    // spelling wouldn't open the file.
    EXPECT_EQ(matches[0].candidate.path(), pathOf("New/Cafe\xCC\x81.jpg").string());
}

TEST_F(OriginalMatchTest, AFileMayServeOnlyOneShot) {
    const Url chosen = folder("New");
    jpeg("New/a.jpg");
    // Two names now lead to one inode. Comparing paths would see two files; only the file identity
    // shows that both shots would share one.
    fs::create_hard_link(pathOf("New/a.jpg"), pathOf("New/b.jpg"));
    jpeg("New/c.jpg", 5);
    EXPECT_EQ(sentence(requestFor({"a.jpg", "b.jpg"}), chosen), kSameFile);  // hard links: one file

    const Stamp used = *lstatStamp(url("New/c.jpg"));
    // The file is claimed by identity alone here, with no project URLs given. The next check
    // claims it by standardized URL alone, so either is enough for a refusal.
    EXPECT_EQ(sentence(requestFor({"c.jpg"}), chosen, {used.identity}), kSameFile);  // another shot's file
    EXPECT_EQ(sentence(requestFor({"c.jpg"}), chosen, {}, {standardizedFileURL(url("New/c.jpg"))}), kSameFile);
}

TEST_F(OriginalMatchTest, TheSavedFolderChosenAgainMatchesEachOriginalToItself) {
    const Url saved = folder("Shoot");
    const Url a = jpeg("Shoot/a.jpg", 1), b = jpeg("Shoot/b.jpg", 2);
    Request request{standardizedFileURL(saved), {a, b}};
    // Both files are listed as already used by the project, which is refused in the test above. It
    // must pass here because each candidate is the very original it stands for.
    const URLSet project = {standardizedFileURL(a), standardizedFileURL(b)};
    const auto matches = matchIn(request, saved, {}, project);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(standardizedFileURL(matches[0].candidate), standardizedFileURL(a));
    EXPECT_EQ(standardizedFileURL(matches[1].candidate), standardizedFileURL(b));
}

TEST_F(OriginalMatchTest, AClipMustCoverTheNeededSecondsAndCarrySoundWhereNeeded) {
    const Url chosen = folder("New");
    clip("New/silent.mov", 4, false);
    clip("New/sound.mov", 4, true);
    // A case states the need relative to the clip: a positive value asks for more than the clip
    // holds, a negative one for less.
    struct Case {
        const char* name;
        double short_;  // how far the clip falls short of the need
        bool needsSound;
        bool matches;
    };
    const Case cases[] = {
        {"silent.mov", 0, false, true},
        {"silent.mov", 0.00005, false, true},
        {"silent.mov", 0.001, false, false},
        {"silent.mov", -1, false, true},  // longer than needed
        {"silent.mov", 0, true, false},   // sound needed, none there
        {"sound.mov", 0, true, true},
        {"sound.mov", 0.001, true, false},
    };
    for (const Case& c : cases) {
        const Request request = requestFor({c.name});
        const Url original = request.originals[0];
        // The length is read back from the written file, because an encoded clip need not last
        // exactly the 4 seconds asked for and the cases differ by fractions of a millisecond.
        const double duration = MediaAsset::open(url(std::string("New/") + c.name)).duration().seconds();
        // Guards against a clip that was written too short or read as empty, which would make the
        // comparisons below meaningless.
        ASSERT_GT(duration, 3.0);
        // Both tables are keyed by the saved original, not by the candidate. A need 0.00005 s
        // beyond the duration still passes while 0.001 s fails, so the tolerance lies between the
        // two.
        const SecondsTable needed = {{original, duration + c.short_}};
        const URLSet sound = c.needsSound ? URLSet{original} : URLSet{};
        EXPECT_EQ(sentence(request, chosen, {}, {}, needed, sound),
                  c.matches ? "(no problem)" : mismatchMessage(c.name))
            << c.name << " short by " << c.short_ << (c.needsSound ? " with sound" : "");
    }
}

TEST_F(OriginalMatchTest, ContentDecidesAndMustBeOfTheSavedKind) {
    const Url chosen = folder("New");
    jpeg("New/photo.png");             // a JPEG named .png
    png("New/real.png");
    jpeg("New/real.jpg");
    bytes("New/heic.heic", test::jpegBytes(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 50)));  // a JPEG named .heic
    text("New/text.jpg", "plain text, not a picture");
    text("New/text.mov", "plain text, not a movie");
    dng("New/raw.dng");
    fs::copy_file(pathOf("New/raw.dng"), pathOf("New/raw.nef"));  // LibRaw reads by content
    test::writeHugeDngHeader(pathOf("New/huge.dng").string(), 70'000, 16);
    test::writeHugeDngHeader(pathOf("New/huge.rw2").string(), 70'000, 16);
    text("New/junk.dng", "not a raw file at all");
    // An FFmpeg concat script is plain text that names other files to play. It points to a picture
    // that exists, so the refusal can't be explained by a missing target.
    bytes("New/concat.mov", test::bytes("ffconcat version 1.0\nfile '" + pathOf("New/real.jpg").string() + "'\n"));
    const std::pair<const char*, bool> cases[] = {
        {"photo.png", false}, {"real.png", true}, {"real.jpg", true},  {"heic.heic", false},
        {"text.jpg", false},  {"text.mov", false}, {"raw.dng", true},  {"raw.nef", true},
        {"huge.dng", false},  {"huge.rw2", false}, {"junk.dng", false}, {"concat.mov", false},
    };
    // Raw files may trade extensions, as raw.nef shows with DNG content, but a JPEG under .png or
    // .heic is a mismatch although it decodes as a picture.
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(sentence(requestFor({name}), chosen), matches ? "(no problem)" : mismatchMessage(name)) << name;
    EXPECT_EQ(mismatchMessage("photo.png"),
              "\u201Cphoto.png\u201D doesn\u2019t match the expected media or saved edits. Choose the folder with its "
              "original file.");
}

TEST_F(OriginalMatchTest, CancellingWhileAClipIsProbedEndsWithCancelledNotAMismatch) {
    const Url chosen = folder("New");
    clip("New/a.mov", 3, false);
    text("New/b.mov", "not a movie");
    // One file would match and the other would be a mismatch. Both must end as Cancelled, so
    // neither a success nor a probe failure may hide the cancellation.
    for (const char* name : {"a.mov", "b.mov"}) {
        CancellationToken token;
        const std::string candidate = pathOf(std::string("New/") + name).string();
        // The readability test is the last step before the probe: cancel there.
        const ReadableTest cancelling = [&, candidate](const std::string& path) {
            // The real answer is still returned after cancelling. Returning false would stop at
            // the "not found" sentence and never reach the probe.
            if (path == candidate) token.cancel();
            return isReadableFile(path);
        };
        // Calls match() directly because matchIn always passes the fixture's own readable test.
        EXPECT_THROW(match(requestFor({name}), chosen, {}, {}, {}, {}, {cancelling, token}), Cancelled) << name;
    }
    // Cancelled before anything is looked at.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(matchIn(requestFor({"a.mov"}), chosen, {}, {}, {}, {}, cancelled), Cancelled);
}

TEST_F(OriginalMatchTest, StampsNoticeATouchAReplacementAVanishingAndALink) {
    const Url a = jpeg("New/a.jpg");
    const Stamp stamp = *lstatStamp(a);
    EXPECT_TRUE(stampsUnchanged({}));
    EXPECT_TRUE(stampsUnchanged({{a, stamp}}));

    // Touched: the modification time changes, nothing else.
    timespec times[2] = {{0, UTIME_OMIT}, {stamp.modifiedSeconds - 60, 123}};
    // The access time is left alone, and the new modification time is 60 seconds earlier. A stamp
    // must therefore notice any difference, not just a newer time.
    ASSERT_EQ(::utimensat(AT_FDCWD, a.path().c_str(), times, 0), 0);
    EXPECT_FALSE(stampsUnchanged({{a, stamp}}));
    const Stamp touched = *lstatStamp(a);
    EXPECT_EQ(touched.identity, stamp.identity);
    EXPECT_EQ(touched.modifiedNanoseconds, 123);

    // Replaced by another file of the same name and content: a new inode.
    fs::copy_file(a.path(), pathOf("New/copy.jpg"));
    ::utimensat(AT_FDCWD, pathOf("New/copy.jpg").c_str(), times, 0);
    // The copy is made while the first file still exists, so it can't be given the same inode.
    // With equal content and the same modification time, the identity is what tells the two apart.
    fs::rename(pathOf("New/copy.jpg"), a.path());
    EXPECT_FALSE(stampsUnchanged({{a, touched}}));

    const Stamp replaced = *lstatStamp(a);
    fs::rename(a.path(), pathOf("New/moved.jpg"));
    EXPECT_FALSE(stampsUnchanged({{a, replaced}}));  // vanished
    // The link leads to the very file that was stamped, whose inode, size and time survived the
    // rename. A stat that follows links would report no change.
    fs::create_symlink(pathOf("New/moved.jpg"), a.path());
    EXPECT_FALSE(lstatStamp(a));  // a link has no stamp
    EXPECT_FALSE(stampsUnchanged({{a, replaced}}));
}

TEST_F(OriginalMatchTest, GroupsKeepInputOrderAndFoldersSortByPath) {
    const std::vector<Url> urls = {Url::fromFilePath("/B/2.jpg"), Url::fromFilePath("/a/1.jpg"),
                                   Url::fromFilePath("/B/./1.jpg"), Url::fromFilePath("/A/x/../3.jpg")};
    // Only the folder key is standardized: "/B/./1.jpg" joins "/B/2.jpg" under "/B/", and
    // "/A/x/../3.jpg" goes under "/A/". The members keep the spelling they came with, and "/a/"
    // stays apart from "/A/". None of these paths has to exist.
    const auto groups = groupByFolder(urls);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups.at(Url::fromFilePath("/B/", true)), (std::vector<Url>{urls[0], urls[2]}));
    EXPECT_EQ(groups.at(Url::fromFilePath("/A/", true)), (std::vector<Url>{urls[3]}));
    std::vector<Url> folders = {Url::fromFilePath("/a/", true), Url::fromFilePath("/B/", true),
                                Url::fromFilePath("/A/", true)};
    // The order goes by character code, so "B" (66) comes before "a" (97). An order that ignores
    // case would put "/a/" ahead of "/B/".
    sortByPath(folders);
    EXPECT_EQ(folders, (std::vector<Url>{Url::fromFilePath("/A/", true), Url::fromFilePath("/B/", true),
                                         Url::fromFilePath("/a/", true)}));
}

}  // namespace
}  // namespace kelmo
