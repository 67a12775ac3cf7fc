/*
 * These tests drive a Studio through LUT imports and project openings, using small .cube files
 * written to a scratch folder. An import or opening starts work that finishes only while the
 * manual main executor is run, so a test starts it, checks the state in between if that matters,
 * waits for idle(), and then reads the library, album, message and issue. Identity and inverted
 * cubes differ in their first value, which shows which file's data a name holds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Compared with issue() as a whole string, so a change of wording in the studio must be repeated
// here.
constexpr const char* kLUTMoved =
    "A LUT moved. Restore it to its original location or reset the affected grades before exporting.";

// A two-point 3D cube: the identity, or its inverse (which starts at white).
std::string cubeText(bool inverted) {
    std::string text = "TITLE \"test\"\nLUT_3D_SIZE 2\n";
    // Red is the innermost loop because a .cube file lists its rows with red changing fastest.
    // Size 2 gives 2 × 2 × 2 = 8 rows.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                // For r, g, b = 1, 0, 0 the identity row is "1 0 0" in whole numbers and the
                // inverted row "0 1 1".
                auto v = [&](int x) { return std::to_string(inverted ? 1 - x : x); };
                text += v(r) + " " + v(g) + " " + v(b) + "\n";
            }
    return text;
}

struct LUTFixture : test::ScratchStudio {
    LUTFixture() {
        studio = std::make_unique<Studio>(test::greyEnvironment(main));
    }
    Url cube(const std::string& relative, bool inverted = false) { return file(relative, cubeText(inverted)); }
    // False means the import was still running after 20 seconds, so callers assert on the result.
    bool idle() { return main.runUntil([&] { return !studio->importingLooks(); }, seconds(20)); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test carries on with its next line.
    void import(const std::vector<Url>& urls, bool camera = false) {
        studio->startLUTImport(urls, camera);
        ASSERT_TRUE(idle());
    }
    // The first lattice entry's red: 0 for the identity cube, 1 for the inverted one.
    float firstRed(const std::string& name) const { return studio->library().at(name).data->at(0); }
};

TEST(StudioLUTs, ClashingNamesGetTheNextFreeName) {
    LUTFixture f;
    // Three files with the same stem in different folders, so only their URLs tell them apart.
    const Url a = f.cube("a/Film.cube"), b = f.cube("b/Film.cube"), c = f.cube("c/Film.cube");
    const Url clean = f.cube("Clean.cube"), conversion = f.cube("Panasonic V-Log → SDR.cube");
    const auto revision = f.studio->libraryRevision();
    f.import({a, b, c, clean, conversion});
    // Names are given in import order: the first Film is free, the next two become 2 and 3. Clean
    // and the V-Log conversion clash with built-in names, so their first import already gets a 2.
    const LUTTable expected{
        {"Film", a}, {"Film 2", b}, {"Film 3", c}, {"Clean 2", clean}, {"Panasonic V-Log → SDR 2", conversion}};
    EXPECT_EQ(f.studio->album().luts, expected);
    EXPECT_EQ(f.studio->libraryRevision(), revision + 5);  // one step per registered LUT
    EXPECT_EQ(f.studio->message(), "Imported 5 looks");
    EXPECT_FALSE(f.studio->library().contains("Clean"));  // the built-in look stays an effect
    EXPECT_FALSE(f.studio->library().at("Panasonic V-Log → SDR").data);  // the built-in conversion is untouched
    EXPECT_TRUE(f.studio->undoStack().empty());  // registering a LUT is not undone

    // The same file keeps its name and replaces the cube under it.
    f.file("b/Film.cube", cubeText(true));
    // The name is found by URL: b was registered as Film 2, so it stays Film 2 instead of becoming
    // Film 4. The first red going from 0 to 1 proves that the file was read again.
    f.import({b});
    EXPECT_EQ(f.studio->message(), "Imported Film 2");
    EXPECT_EQ(f.studio->album().luts, expected);
    EXPECT_EQ(f.firstRed("Film 2"), 1.0f);
}

TEST(StudioLUTs, AFileThatIsNoCubeIsNamedAndTheOthersRegister) {
    LUTFixture f;
    f.openSet(2);
    const Url good = f.cube("Warm.cube"), other = f.cube("Cool.cube");
    // The explicit length of 16 is needed because the data contains zero bytes; without it the
    // string would end after the first 8.
    const Url picture = f.file("Photo.cube", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Clears any earlier message, so the check below shows that the import itself left none.
    f.studio->showMessage(std::nullopt);
    f.import({good, picture, other});
    EXPECT_EQ(f.studio->issue(), "Couldn’t load Photo.cube. Choose unit-range 1D .cube files or 3D cubes with "
                                 "2–65 points per side.");
    EXPECT_FALSE(f.studio->message());
    EXPECT_TRUE(f.studio->library().contains("Warm"));
    EXPECT_TRUE(f.studio->library().contains("Cool"));
    EXPECT_EQ(f.studio->album().luts.size(), 2u);
    EXPECT_EQ(f.studio->album().items[0].grade, Grade{});  // two looks: none is applied
    EXPECT_TRUE(f.studio->view().showCustom());
}

TEST(StudioLUTs, OneLookIsAppliedToTheShotThatWasCurrent) {
    LUTFixture f;
    f.openSet(2);
    f.import({f.cube("Warm.cube")});
    EXPECT_EQ(f.studio->album().items[0].grade.look, "Warm");
    EXPECT_EQ(f.studio->album().items[0].grade.mix, 1);
    // Applying the look to the shot is the undoable step; registering the LUT adds none.
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(f.studio->message(), "Imported Warm");

    // The user moves on while the camera LUT loads: it is registered, no grade changes.
    f.studio->startLUTImport({f.cube("Log.cube")}, true);
    // The selection moves before idle() runs the executor, so the import ends with another shot
    // current. The import() helper would not do here, as it waits for the end first.
    f.studio->selectItem(f.studio->album().items[1].url);
    ASSERT_TRUE(f.idle());
    EXPECT_TRUE(f.studio->library().contains("Log"));
    EXPECT_EQ(f.studio->message(), "Imported Log");
    EXPECT_FALSE(f.studio->album().items[0].grade.camera);
    EXPECT_FALSE(f.studio->album().items[1].grade.camera);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);

    // Staying on the shot makes the LUT its camera input.
    f.import({f.cube("Log.cube")}, true);
    // The second shot is still selected from the step above, and the same file keeps the name Log.
    EXPECT_EQ(f.studio->album().items[1].grade.camera, "Log");
    EXPECT_EQ(f.studio->undoStack().size(), 2u);
}

TEST(StudioLUTs, TheImportRefusesWhileOneRuns) {
    LUTFixture f;
    f.studio->startLUTImport({f.cube("A.cube")}, false);
    EXPECT_FALSE(f.studio->chooseLUTFiles(false));
    f.studio->startLUTImport({f.cube("B.cube")}, false);
    // Both starts came before this wait, so the second met a running import and was dropped, not
    // queued: B never registers.
    ASSERT_TRUE(f.idle());
    EXPECT_TRUE(f.studio->library().contains("A"));
    EXPECT_FALSE(f.studio->library().contains("B"));
    auto panel = f.studio->chooseLUTFiles(true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title, "Choose camera conversion LUT");
    // A camera conversion takes a single file, while the look panel below accepts several.
    EXPECT_FALSE(panel->multiple);
    EXPECT_TRUE(f.studio->chooseLUTFiles(false)->multiple);
}

Session linkedDocument(const std::string& name, const Url& lut) {
    Session session;
    Frame shot{Url::fromFilePath("/other/IMG_1.jpg")};
    shot.grade.look = name;
    session.items.push_back(shot);
    // The grade refers to the LUT by name only; this entry links that name to a file, so both must
    // use the same key.
    session.luts[name] = lut;
    return session;
}

ProjectFileRef projectAt(const std::string& path) {
    auto file = ProjectFile::make();
    file->url = Url::fromFilePath(path);
    // Set so that the reopening test can see didOpenProject clear it.
    file->needsResume = true;
    return file;
}

TEST(StudioLUTs, AReopenedProjectLoadsItsLinkedLUTs) {
    LUTFixture f;
    const Url film = f.cube("luts/Film.cube", true);
    f.studio->didOpenProject(linkedDocument("Film", film), {}, projectAt("/projects/Trip.kelmo"));
    EXPECT_TRUE(f.studio->importingLooks());
    EXPECT_FALSE(f.studio->project()->needsResume);
    EXPECT_EQ(f.studio->message(), "Opened Trip");
    // Read after the opening but before the load is delivered, so the + 1 below counts only the
    // loaded LUT.
    const auto revision = f.studio->libraryRevision();
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.firstRed("Film"), 1.0f);
    EXPECT_EQ(f.studio->libraryOrigins().at("Film"), film);
    EXPECT_EQ(f.studio->libraryRevision(), revision + 1);
    EXPECT_FALSE(f.studio->issue());
    EXPECT_FALSE(f.studio->isMissingLUT(f.studio->album().items[0]));

    // Opening it again needs no load: the library holds the linked file's cube.
    f.studio->didOpenProject(linkedDocument("Film", film), {}, projectAt("/projects/Trip.kelmo"));
    EXPECT_FALSE(f.studio->importingLooks());
}

TEST(StudioLUTs, AMovedLUTIsReportedOnceTheLoadEnds) {
    LUTFixture f;
    f.studio->didOpenProject(linkedDocument("Gone", Url::fromFilePath((f.root / "nowhere.cube").string())), {},
                             projectAt("/projects/Trip.kelmo"));
    // Nothing was written at the linked path, so the load has to fail.
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.studio->issue(), kLUTMoved);
    EXPECT_FALSE(f.studio->importingLooks());
}

TEST(StudioLUTs, AnotherProjectsCubeOfTheSameNameIsNeverUsed) {
    LUTFixture f;
    f.openSet(1);
    f.import({f.cube("first/Film.cube", false)});  // the first project's Film: the identity
    ASSERT_EQ(f.firstRed("Film"), 0.0f);

    // The second project links another file under the same name.
    const Url second = f.cube("second/Film.cube", true);
    // This cube is inverted, so a first red of 1 means the second file was loaded, and 0 would
    // mean the first project's cube was still in use.
    f.studio->didOpenProject(linkedDocument("Film", second), {}, projectAt("/projects/Second.kelmo"));
    EXPECT_FALSE(f.studio->library().contains("Film"));  // gone before anything renders with it
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.firstRed("Film"), 1.0f);
    EXPECT_EQ(f.studio->libraryOrigins().at("Film"), second);

    // A third project whose Film file is missing gets no cube at all, and is told.
    f.studio->didOpenProject(linkedDocument("Film", Url::fromFilePath((f.root / "third/Film.cube").string())), {},
                             projectAt("/projects/Third.kelmo"));
    // The second project's Film was in the library until this opening, so its absence below shows
    // that a failed load does not fall back to the old cube.
    ASSERT_TRUE(f.idle());
    EXPECT_FALSE(f.studio->library().contains("Film"));
    EXPECT_TRUE(f.studio->isMissingLUT(f.studio->album().items[0]));
    EXPECT_EQ(f.studio->issue(), kLUTMoved);
}

}  // namespace
}  // namespace kelmo
