/*
 * Checks how a project document reaches the disk and comes back: which version its content yields,
 * which targets, sizes and texts are refused, how a save notices an outside change, and how linked
 * originals, LUTs and sounds are examined on opening. The usual path is a Session wrapped by
 * savedShootVersion, stored by writeSavedShoot and read again by readSavedShoot, after which
 * loadSavedShootLUTs follows the links. Files are written into a ProjectFolder that the test
 * itself creates, so counting its entries also shows whether a save left something behind.
 * Refusals are mostly compared as whole sentences, through the refusal helper.
 */
#include "projects/Projects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"
#include "records/JsonCoding.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using test::documentWithEveryPart;
using test::fileURL;
using test::readText;
using test::shotAt;
using test::writeText;

// KELMO_TEST_DATA has to be defined by the build as a string literal. The file is compared byte
// for byte, so even a final newline added by an editor makes the golden test fail.
const std::string kGolden = std::string(KELMO_TEST_DATA) + "/projects/Trip.kelmo";

// The sentence a call fails with ("" when it does not fail).
template <class F>
std::string refusal(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        // The message is copied into the returned string before the exception object goes away.
        // What is not derived from std::exception passes through and fails the test.
        return e.what();
    }
    return {};
}

SavedShoot withShots(std::initializer_list<const char*> paths) {
    Session s;
    for (const char* path : paths) s.items.push_back(shotAt(path));
    return savedShootVersion(std::move(s));
}

TEST(ProjectFile, TheGoldenProjectReadsAndWritesBackByteForByte) {
    const std::string golden = readText(kGolden);
    ASSERT_FALSE(golden.empty());
    // The document as the program writes it today is the golden file.
    EXPECT_EQ(encodeJson(savedShootVersion(documentWithEveryPart())), golden);
    // Decoding and encoding again changes nothing, and neither does the validating read.
    EXPECT_EQ(encodeJson(decodeJson<SavedShoot>(golden)), golden);
    const SavedShoot read = readSavedShoot(fileURL(kGolden), {});
    EXPECT_EQ(encodeJson(read), golden);
    EXPECT_EQ(read.version, 3);
    // Members keep the declared order, and slashes are escaped.
    EXPECT_EQ(golden.rfind("{\"version\":3,\"shoot\":{\"items\":[{\"url\":\"file:\\/\\/\\/Shoots", 0), 0u);
}

TEST(ProjectFile, VersionFollowsTheContentWhenWriting) {
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        std::int64_t version;
    };
    // No shots give 2, motion or a canvas gives 3, and shots without either give 1. The document
    // starts with every part, so a case has to strip all that would raise the number: dropping
    // only the canvas leaves the motion and still yields 3.
    const Case cases[] = {
        {"no shots", [](Session& s) { s = Session{}; }, 2},
        {"shots only", [](Session& s) { s.timeline.reset(), s.canvas.reset(); }, 1},
        {"a cut with motion", [](Session& s) { s.canvas.reset(); }, 3},
        {"the motion removed",
         [](Session& s) {
             s.canvas.reset();
             for (auto& cut : *s.timeline) cut.motion.reset();
         },
         1},
        {"a canvas alone",
         [](Session& s) {
             for (auto& cut : *s.timeline) cut.motion.reset();
         },
         3},
    };
    for (const auto& c : cases) {
        Session s = documentWithEveryPart();
        c.change(s);
        EXPECT_EQ(savedShootVersion(s).version, c.version) << c.what;
    }
}

TEST(ProjectFile, OnlyTheLUTsThatGradesNameAreWritten) {
    Session s = documentWithEveryPart();
    // The session's table holds Spare, but no grade names it yet. It is left out of the saved copy
    // only and stays in the session, which is why naming it below is enough to bring it back.
    const SavedShoot saved = savedShootVersion(s);
    EXPECT_EQ(saved.shoot.luts.size(), 2u);
    EXPECT_FALSE(saved.shoot.luts.contains("Spare"));
    EXPECT_TRUE(saved.shoot.luts.contains("Day"));  // named by Version B only
    test::editShot(s, 0, [&](Frame& f) { f.grade.camera = "Spare"; });                // a camera input names it too
    EXPECT_TRUE(savedShootVersion(s).shoot.luts.contains("Spare"));
}

TEST(ProjectFile, TheVersionRuleWhenReading) {
    test::ProjectFolder folder;
    const std::string shots = encodeJson(withShots({"/a/IMG_1.jpg"}).shoot);
    const std::string empty = encodeJson(Session{});
    const std::string emptyWithLUT = R"({"items":[],"luts":{"A":"file:///l/a.cube"}})";
    const std::string emptyWithTimeline = R"({"items":[],"luts":{},"timeline":[]})";
    struct Case {
        int version;
        std::string shoot;
        bool opens;
    };
    // The number has to agree with the content: 1 and 3 need shots, while 2 needs a set with no
    // shots, no LUTs and no timeline, not even an empty one. It need not be the only fitting
    // number, as the same shots open under both 1 and 3.
    const Case cases[] = {
        {1, shots, true},  {3, shots, true},          {2, empty, true},
        {1, empty, false}, {3, empty, false},         {2, shots, false},
        {2, emptyWithLUT, false}, {2, emptyWithTimeline, false},
        {4, shots, false}, {0, shots, false},         {-1, shots, false},
    };
    for (const auto& c : cases) {
        const std::string path = folder.path("Case.kelmo");
        // The text is put together by hand because savedShootVersion derives the number from the
        // content and could not produce a pair that disagrees.
        writeText(path, "{\"version\":" + std::to_string(c.version) + ",\"shoot\":" + c.shoot + "}");
        const std::string failure = refusal([&] { readSavedShoot(fileURL(path), {}); });
        if (c.opens) EXPECT_EQ(failure, "") << c.version << " " << c.shoot;
        else EXPECT_EQ(failure, messages::kChooseValidProject) << c.version << " " << c.shoot;
    }
}

TEST(ProjectFile, AnEmptySetIsWrittenAsVersionTwoAndReadsBack) {
    test::ProjectFolder folder;
    const Url url = folder.url("Empty.kelmo");
    // With true as the third argument the file must not exist yet. The last argument is the
    // revision the target must still have, and nullopt skips that comparison.
    writeSavedShoot(savedShootVersion(Session{}), url, true, std::nullopt);
    EXPECT_EQ(readText(folder.path("Empty.kelmo")), R"({"version":2,"shoot":{"items":[],"luts":{}}})");
    EXPECT_EQ(readSavedShoot(url, {}), savedShootVersion(Session{}));
    // A set without shots must be the empty document to be written at all.
    SavedShoot odd = savedShootVersion(Session{});
    // Added after the version was derived, so the number stays 2 while the content is no longer
    // empty. Put into the Session beforehand, the LUT would have been dropped, since no grade
    // names it.
    odd.shoot.luts.emplace("A", fileURL("/l/a.cube"));
    EXPECT_EQ(refusal([&] { writeSavedShoot(odd, url, false, std::nullopt); }), messages::kChooseNewProjectFile);
}

// A one-shot project whose JSON is exactly `bytes` long, padded in the look's name.
SavedShoot projectOfSize(std::size_t bytes) {
    SavedShoot saved = withShots({"/a/IMG_1.jpg"});
    test::editShot(saved.shoot, 0, [](Frame& f) { f.grade.look.clear(); });
    // Measured with an empty look, so that each 'a' put in afterwards adds exactly one byte, as
    // the letter needs no escaping. The requested size must not be below this base, because the
    // unsigned difference would wrap round to a huge length.
    const std::size_t base = encodeJson(saved).size();
    test::editShot(saved.shoot, 0, [&](Frame& f) { f.grade.look.assign(bytes - base, 'a'); });
    return saved;
}

TEST(ProjectFile, ThirtyTwoMebibytesAreWrittenAndOneByteMoreIsRefused) {
    test::ProjectFolder folder;
    const Url url = folder.url("Big.kelmo");
    writeSavedShoot(projectOfSize(33'554'432), url, true, std::nullopt);
    EXPECT_EQ(fs::file_size(folder.path("Big.kelmo")), std::uintmax_t(33'554'432));
    const std::string before = readText(folder.path("Big.kelmo"));
    // A project file of the limit opens: the golden project padded with white space.
    const std::string golden = readText(kGolden);
    // White space after the closing brace is valid JSON. The file therefore sits exactly on the
    // limit of 32 x 1024 x 1024 = 33,554,432 bytes yet still decodes to the golden document.
    writeText(folder.path("Padded.kelmo"), golden + std::string(33'554'432 - golden.size(), ' '));
    EXPECT_EQ(encodeJson(readSavedShoot(folder.url("Padded.kelmo"), {})), golden);
    // Removed so that the count at the end finds Big.kelmo alone.
    fs::remove(folder.path("Padded.kelmo"));

    EXPECT_EQ(refusal([&] { writeSavedShoot(projectOfSize(33'554'433), url, false, std::nullopt); }),
              messages::kTooLargeToSave);
    EXPECT_EQ(readText(folder.path("Big.kelmo")), before);
    // A single entry means that the refused save left no temporary file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.folder.path()), fs::directory_iterator()), 1);
}

TEST(ProjectFile, CreatingNewNeverReplacesAFile) {
    test::ProjectFolder folder;
    writeText(folder.path("Trip.kelmo"), "someone else's");
    // The refusal helper would give only the sentence, and the error code matters here too.
    // Catching FileError alone also makes any other type of exception fail the test.
    try {
        writeSavedShoot(withShots({"/a/IMG_1.jpg"}), folder.url("Trip.kelmo"), true, std::nullopt);
        FAIL() << "an existing file was replaced";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), EEXIST);
        EXPECT_STREQ(e.what(),
                     "The file “Trip.kelmo” couldn’t be saved because an item with the same name already exists.");
    }
    EXPECT_EQ(readText(folder.path("Trip.kelmo")), "someone else's");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.folder.path()), fs::directory_iterator()), 1);
}

TEST(ProjectFile, TargetsThatAreNoProjectFileOrTheDocumentsOwnFilesAreRefused) {
    test::ProjectFolder folder;
    writeText(folder.path("notes.txt"), "notes");
    fs::create_symlink(folder.path("notes.txt"), folder.path("Notes.kelmo"));
    // Linked files that are, once links are resolved, project files: an original, a
    // LUT and a sound leading to existing files, and an original leading to a file
    // not there yet.
    for (const char* name : {"Original.kelmo", "Lut.kelmo", "Sound.json"}) writeText(folder.path(name), "project");
    fs::create_symlink(folder.path("Original.kelmo"), folder.path("photo.jpg"));
    fs::create_symlink(folder.path("Lut.kelmo"), folder.path("look.cube"));
    fs::create_symlink(folder.path("Sound.json"), folder.path("song.m4a"));
    // This link dangles on purpose: Later.kelmo does not exist, so resolving has to work even when
    // the last part of the path is missing. Saving there would turn the original's link into a
    // link to the project.
    fs::create_symlink(folder.path("Later.kelmo"), folder.path("later.jpg"));

    Session document;
    document.items = {shotAt(folder.path("photo.jpg")), shotAt(folder.path("later.jpg"))};
    // The grade must name the LUT, otherwise savedShootVersion drops it from the table and the
    // Lut.kelmo case would have nothing to collide with.
    test::editShot(document, 0, [&](Frame& f) { f.grade.look = "Mine"; });
    document.luts.emplace("Mine", folder.url("look.cube"));
    TimelineSound sound;
    sound.source = folder.url("song.m4a");
    sound.end = 1;
    document.audioMix = TimelineMix{{}, {sound}, 1};
    const SavedShoot saved = savedShootVersion(document);

    // The document knows its files by the link names, such as photo.jpg, while most refused
    // targets are what those links lead to; comparing the names as written would let
    // Original.kelmo through. The three accepted names show that the extension is compared without
    // regard to case, that json is allowed as well, and that only the last extension counts.
    const std::pair<std::string, std::string_view> cases[] = {
        {"Notes.kelmo", messages::kChooseNewProjectFile},     // a link to a file of another extension
        {"Original.kelmo", messages::kChooseNewProjectFile},  // one of the originals
        {"Lut.kelmo", messages::kChooseNewProjectFile},       // a LUT file
        {"Sound.json", messages::kChooseNewProjectFile},      // a sound
        {"Later.kelmo", messages::kChooseNewProjectFile},     // where an original's link leads
        {"photo.jpg", messages::kChooseNewProjectFile},       // the original's own name
        {"Trip.txt", messages::kChooseNewProjectFile},
        {"TRIP.KELMO", ""},
        {"Trip.JSON", ""},
        {"Trip.kelmo.json", ""},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(refusal([&] { writeSavedShoot(saved, folder.url(name), false, std::nullopt); }), message) << name;
    }
    for (const char* name : {"Original.kelmo", "Lut.kelmo", "Sound.json"}) EXPECT_EQ(readText(folder.path(name)), "project");
    EXPECT_EQ(readText(folder.path("notes.txt")), "notes");
    EXPECT_FALSE(fs::exists(folder.path("Later.kelmo")));
    // A file URL with a host does not name a path on this machine, so it is refused with a
    // sentence of its own.
    EXPECT_EQ(refusal([&] { writeSavedShoot(saved, *Url::parse("file://host/a/Trip.kelmo"), false, std::nullopt); }),
              messages::kChooseLocalProject);
}

TEST(ProjectFile, AReaderDuringTwoHundredSavesNeverSeesAPartialFile) {
    test::ProjectFolder folder;
    const Url url = folder.url("Busy.kelmo");
    Session document;
    for (int i = 0; i < 600; ++i) document.items.push_back(shotAt("/shoot/IMG_" + std::to_string(i) + ".jpg"));
    writeSavedShoot(savedShootVersion(document), url, true, std::nullopt);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, failures{0};
    // The loop catches everything derived from std::exception inside the thread, because an
    // exception leaving a thread function ends the whole program. Failures are counted in atomics
    // and judged on the main thread after the join.
    std::thread reader([&] {
        while (!done.load()) {
            try {
                const auto bytes = readBoundedFile(url, kProjectByteLimit, "unreadable");
                const auto saved = decodeJson<SavedShoot>(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                // A file caught half written would either fail to decode or hold another number of
                // shots. The document has 600 in every save, so any other count is a failure.
                if (saved.shoot.items.size() != 600) failures.fetch_add(1);
                reads.fetch_add(1);
            } catch (const std::exception&) {
                failures.fetch_add(1);
            }
        }
    });
    for (int save = 1; save <= 200; ++save) {
        test::editShot(document, 0, [&](Frame& f) { f.grade.exposure = save / 100.0; });
        // The revision is read anew before each save, since the previous save changed it. Keeping
        // the one from the first save would make the next but one fail as a change from outside.
        writeSavedShoot(savedShootVersion(document), url, false, readProjectRevision(url));
    }
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    // Without at least one complete read, zero failures would prove nothing.
    EXPECT_GT(reads.load(), 0);
    // The last save stores 200 / 100.0 = 2.0, which a double holds exactly, so plain equality is
    // enough.
    EXPECT_EQ(readSavedShoot(url, {}).shoot.items[0].grade.exposure, 2.0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.folder.path()), fs::directory_iterator()), 1);
}

TEST(ProjectFile, AChangeFromOutsideBetweenSavesIsNoticed) {
    test::ProjectFolder folder;
    const Url url = folder.url("Trip.kelmo");
    writeSavedShoot(withShots({"/a/IMG_1.jpg"}), url, true, std::nullopt);
    const ProjectRevision first = readProjectRevision(url);
    // Passing the revision that the file still has lets the save through. The replacement gets a
    // new revision, which the caller must read again before saving once more.
    writeSavedShoot(withShots({"/a/IMG_1.jpg", "/a/IMG_2.jpg"}), url, false, first);
    const ProjectRevision second = readProjectRevision(url);
    EXPECT_NE(first, second);

    // Only the modification time moves and the bytes stay the same, so the change can be noticed
    // through the revision but not by comparing content.
    test::touch(folder.path("Trip.kelmo"), 1'000'000'000);
    const std::string touched = readText(folder.path("Trip.kelmo"));
    EXPECT_EQ(refusal([&] { writeSavedShoot(withShots({"/a/IMG_3.jpg"}), url, false, second); }),
              messages::kChangedOutside);
    EXPECT_EQ(readText(folder.path("Trip.kelmo")), touched);
}

TEST(ProjectFile, AReplacementKeepsTheFilesPermissions) {
    test::ProjectFolder folder;
    const Url url = folder.url("Trip.kelmo");
    writeSavedShoot(withShots({"/a/IMG_1.jpg"}), url, true, std::nullopt);
    // Owner read and write plus group read, mode 0640. A save that puts a new file in place of the
    // old one has to carry these bits over, or the file would end up with those of the new one.
    fs::permissions(folder.path("Trip.kelmo"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeSavedShoot(withShots({"/a/IMG_2.jpg"}), url, false, std::nullopt);
    EXPECT_EQ(fs::status(folder.path("Trip.kelmo")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ProjectRevision, IsTheFilesIdentityAndRefusesWhatIsNoProjectFile) {
    test::ProjectFolder folder;
    writeText(folder.path("Trip.kelmo"), "{}");
    writeText(folder.path("Trip.txt"), "{}");
    fs::create_directory(folder.path("Folder.kelmo"));
    fs::create_symlink(folder.path("Trip.kelmo"), folder.path("Link.kelmo"));
    test::touch(folder.path("Trip.kelmo"), 1'700'000'000);

    const ProjectRevision r = readProjectRevision(folder.url("Trip.kelmo"));
    // The expected values come from lstat, which describes the path itself and does not follow a
    // link, in keeping with the refusal of Link.kelmo below.
    struct stat info {};
    ::lstat(folder.path("Trip.kelmo").c_str(), &info);
    EXPECT_EQ(r.inode, info.st_ino);
    EXPECT_EQ(r.device, static_cast<std::int64_t>(info.st_dev));
    EXPECT_EQ(r.size, 2);
    EXPECT_EQ(r.seconds, 1'700'000'000);
    EXPECT_EQ(r.nanos, 0);
    // Date counts from an origin of its own, so the offset is subtracted from the Unix time. The
    // revision's seconds field stays in Unix time.
    EXPECT_EQ(r.modified, Date{1'700'000'000 - Date::kUnixOffset});
    EXPECT_EQ(readProjectRevision(folder.url("Trip.kelmo")), r);

    // The names stand for a wrong extension, a directory, a link and a path with nothing there.
    // The link is refused although it leads to a file that was accepted just above.
    for (const char* name : {"Trip.txt", "Folder.kelmo", "Link.kelmo", "Missing.kelmo"})
        EXPECT_EQ(refusal([&] { readProjectRevision(folder.url(name)); }), messages::kProjectMoved) << name;
}

TEST(ProjectFile, BadInputIsRefusedWithOneSentence) {
    test::ProjectFolder folder;
    const std::string golden = readText(kGolden);
    std::string nonUtf8 = golden;
    // Five bytes replace five, and the quotes around them stay, so only the encoding is broken:
    // 0xFF and 0xFE never occur in UTF-8. The second hex escape ends before the t because that is
    // no hex digit. The word must be present in the golden file, as replace throws when given the
    // position of a failed search.
    nonUtf8.replace(nonUtf8.find("Night"), 5, "Ni\xFF\xFEt");
    std::string mistyped = golden;
    // The 11 characters are the quoted key, the colon and the digit. The number becomes a string
    // with the same digit, which the decoder must not convert silently.
    mistyped.replace(mistyped.find("\"version\":3"), 11, "\"version\":\"3\"");
    std::string deep = "{\"version\":1,\"shoot\":{\"items\":[],\"luts\":{},\"extra\":";
    // Open brackets fill the text exactly up to the byte limit, so the size check lets it pass and
    // the parser itself has to stop. One that recursed for each bracket without a bound would run
    // out of stack.
    deep += std::string(kProjectByteLimit - deep.size(), '[');
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", golden.substr(0, golden.size() / 2)},
        {"mistyped", mistyped},
        {"non-UTF-8", nonUtf8},
        {"deeply nested", deep},
        {"too large", std::string(33'554'433, ' ')},
        {"not an object", "[1,2,3]"},
    };
    for (const auto& [what, text] : cases) {
        writeText(folder.path("Bad.kelmo"), text);
        EXPECT_EQ(refusal([&] { readSavedShoot(folder.url("Bad.kelmo"), {}); }), messages::kChooseValidProject)
            << what;
    }
    // The target is the golden file, which opens when read directly, so the refusal is due to the
    // link alone.
    fs::create_symlink(kGolden, folder.path("Link.kelmo"));
    EXPECT_EQ(refusal([&] { readSavedShoot(folder.url("Link.kelmo"), {}); }), messages::kChooseValidProject);
}

// The project of the golden file, with its LUTs, originals and sound in `folder`.
struct LinkedProject {
    // The folder lives as long as the struct, so the paths stored in the saved document lead to
    // real files for the whole test. The exception is gone.m4a, which is never created.
    test::ProjectFolder folder;
    SavedShoot saved;

    LinkedProject() {
        // Size 2 needs 2 x 2 x 2 = 8 rows, with red changing fastest. Each row equals its own
        // lattice point, so this LUT leaves colours unchanged.
        const std::string cube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
        Session s;
        for (const char* name : {"A001.mov", "IMG_2.jpg"}) {
            // Plain text will do as an original, since opening checks that the file is there and
            // readable but does not decode the picture.
            writeText(folder.path(name), "picture");
            s.items.push_back(shotAt(folder.path(name)));
        }
        writeText(folder.path("film.cube"), cube);
        // Each of the two names is used by a grade. With only one in use, savedShootVersion would
        // drop the other and the two-names test would find a single cube.
        test::editShot(s, 0, [&](Frame& f) { f.grade.look = "Film"; });
        test::editShot(s, 1, [&](Frame& f) { f.grade.look = "Same film"; });
        s.luts = {{"Film", folder.url("film.cube")}, {"Same film", folder.url("film.cube")}};
        s.timeline = std::vector<TimelineCut>{};
        TimelineSound gone;
        gone.source = folder.url("gone.m4a");
        gone.end = 5;
        s.audioMix = TimelineMix{{}, {gone}, 1};
        saved = savedShootVersion(std::move(s));
    }
};

TEST(ProjectLinks, TwoNamesOfOneFileLoadItOnceAndAMissingSoundDoesNotStopTheOpen) {
    LinkedProject p;
    const LoadedShoot loaded = loadSavedShootLUTs(p.saved, {});
    ASSERT_EQ(loaded.cubes.size(), 2u);
    EXPECT_EQ(loaded.cubes.at("Film").data, loaded.cubes.at("Same film").data);  // one lattice: read once
    // The whole document is compared, so the missing sound must still be listed in it after
    // loading and not be quietly removed.
    EXPECT_EQ(loaded.document, p.saved.shoot);
}

TEST(ProjectLinks, UnreadableFilesNameThemselves) {
    LinkedProject p;
    writeText(p.folder.path("here.m4a"), "sound");
    // Copied from the missing sound and then pointed at a file that exists. Both stay in the mix,
    // so a missing sound is present in every case and must not hide the refusal caused by another
    // file.
    TimelineSound present = p.saved.shoot.audioMix->sounds[0];
    present.source = p.folder.url("here.m4a");
    p.saved.shoot.audioMix->sounds.push_back(present);
    const std::string folder = p.folder.folder.path();
    struct Case {
        const char* unreadable;
        std::string message;
    };
    const Case cases[] = {
        {"IMG_2.jpg", "Restore IMG_2.jpg in " + folder + " and open this shoot again."},
        {"here.m4a", "Restore here.m4a in " + folder + " and open this shoot again."},
        {"film.cube", "Restore film.cube in " + folder + " and open this shoot again."},
        {"gone.m4a", ""},  // missing altogether: offered for reconnecting later
    };
    for (const auto& c : cases) {
        const std::string blocked = p.folder.path(c.unreadable);
        // Files are made unreadable through this callback, not through permission bits, which
        // would not stop a run as root. It compares whole path strings, so the loader must ask
        // with the path as the document spells it.
        const ReadableTest readable = [&](const std::string& path) { return path != blocked; };
        EXPECT_EQ(refusal([&] { loadSavedShootLUTs(p.saved, {}, readable); }), c.message) << c.unreadable;
    }
    // A folder in place of an original is no regular file.
    fs::remove(p.folder.path("A001.mov"));
    // The path exists again and can be read, so a check for existence or access alone would accept
    // it.
    fs::create_directory(p.folder.path("A001.mov"));
    EXPECT_EQ(refusal([&] { loadSavedShootLUTs(p.saved, {}); }),
              "Restore A001.mov in " + folder + " and open this shoot again.");
}

TEST(ProjectLinks, TheOpenDocumentsLUTsJoinWhereTheirNameIsFree) {
    LinkedProject p;
    // Film clashes with a name the project already uses, while Teal is free, so one table covers
    // both outcomes of the merge.
    const LUTTable existing{{"Film", fileURL("/elsewhere/other.cube")}, {"Teal", fileURL("/luts/teal.cube")}};
    const LoadedShoot loaded = loadSavedShootLUTs(p.saved, existing);
    EXPECT_EQ(loaded.document.luts.at("Film"), p.folder.url("film.cube"));  // the project's own stays
    EXPECT_EQ(loaded.document.luts.at("Teal"), fileURL("/luts/teal.cube"));
    EXPECT_FALSE(loaded.cubes.contains("Teal"));  // kept as a link, not loaded here
}

}  // namespace
}  // namespace kelmo
