/*
 * Drives the Welcome window through its public widgets, layout and signals, and checks the picture
 * chosen behind it. A test makes a scratch resource folder, shows a window on it with
 * shownWelcome(), then feeds it a command table built by table() and, where a project is open, its
 * title and file count through setContent(). What the window made of these is read back from its
 * buttons, texts and geometry. Art is loaded apart from showing, so the tests that look at the
 * painting call waitForArt() first. The folder is declared before the window and so outlives it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/BoatShape.h"
#include "app/LastLightPainting.h"
#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "app/TitleFont.h"
#include "app/Welcome.h"
#include "app/WelcomeArt.h"
#include "platform/pixel/Bitmap.h"
#include "platform/stills/StillEncoder.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A resource folder of its own for one test, removed afterwards.
struct Resources {
    fs::path folder;
    // mkdtemp writes the unique name over the X characters in the buffer it is given, so the
    // pattern has to be a mutable local string. The trailing six X characters are required by the
    // call.
    Resources() {
        std::string pattern = (fs::temp_directory_path() / "kelmo-welcome-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    // Runs also when an ASSERT leaves the test early, so a failed test removes its folder too.
    ~Resources() { fs::remove_all(folder); }
    std::string path() const { return folder.string(); }
    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // bytes are in the file before a window reads it. Binary mode keeps them unchanged.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // A plain WebP painting of the given size.
    void painting(int width, int height) const {
        // Fills the bitmap with one opaque colour and encodes it under the name the window looks
        // for. Only the size varies between callers, since the size decides whether the painting
        // can move.
        pixel::Bitmap bitmap(width, height, pixel::PixelFormat::RGBA8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The row is addressed in bytes and an RGBA8 pixel takes four, so pixel x starts
                // at byte 4 * x; pixel 3 starts at byte 12.
                auto* p = bitmap.row<std::uint8_t>(y) + 4 * x;
                p[0] = 40, p[1] = 80, p[2] = 160, p[3] = 255;
            }
        StillEncoding encoding;
        encoding.type = StillFileType::webp;
        std::FILE* file = std::fopen((folder / kLastLightFile).c_str(), "w+b");
        // ASSERT_TRUE returns from this helper alone, which must therefore return void; the
        // calling test goes on, with the failure recorded.
        ASSERT_TRUE(file);
        // The encoder gets the descriptor that belongs to the FILE, so the fclose below closes
        // both and the descriptor must not be closed separately.
        EXPECT_TRUE(encodeStill(bitmap, encoding, fileno(file)));
        std::fclose(file);
    }
};

// Builds the real command table from a few inputs, so button texts and enabled states come from
// the same commandTable() under test conditions. Without content it describes an empty "Untitled
// project"; with content, a project "Trip" of 3 items. canRun set to false stands for a moment
// when project commands may not start.
CommandTable table(bool hasContent, std::vector<Url> recent = {}, bool canRun = true) {
    CommandInputs in;
    in.hasContent = hasContent;
    in.itemCount = hasContent ? 3 : 0;
    in.canRunProjectCommand = canRun;
    in.projectTitle = hasContent ? "Trip" : "Untitled project";
    in.recentProjects = std::move(recent);
    return commandTable(in);
}

// The application object has to exist before the first QWidget, hence the call ahead of
// make_unique. The last option, false, disallows animation, so windows made here show at most the
// still. The caller owns the window.
std::unique_ptr<Welcome> shownWelcome(const std::string& resources, QSize size = {1260, 830}) {
    test::application();
    auto welcome = std::make_unique<Welcome>(Welcome::Options{resources, &Clock::system(), false});
    welcome->resize(size);
    welcome->show();
    return welcome;
}

TEST(Welcome, WhatThePaintingLayerShows) {
    struct Case {
        bool loaded, paintingSize, reduceMotion, pipeline;
        WelcomePainting shown;
    };
    const Case cases[] = {
        {false, true, false, true, WelcomePainting::none},
        {true, true, false, true, WelcomePainting::moving},
        {true, false, false, true, WelcomePainting::still},  // 1671 × 941: no texture
        {true, true, true, true, WelcomePainting::still},    // reduced motion
        {true, true, false, false, WelcomePainting::still},  // no OpenGL context
    };
    // The flags are streamed in the order of the fields, so a failure printing 1101 means loaded,
    // right size, no reduced motion and a pipeline that is there.
    for (const Case& c : cases)
        EXPECT_EQ(welcomePainting(c.loaded, c.paintingSize, c.reduceMotion, c.pipeline), c.shown)
            << c.loaded << c.paintingSize << c.reduceMotion << c.pipeline;
}

TEST(Welcome, BadPaintingsFallBackWithoutAMessage) {
    struct Case {
        const char* what;
        std::function<void(const Resources&)> make;
        WelcomePainting shown;
    };
    const Case cases[] = {
        {"missing", [](const Resources&) {}, WelcomePainting::none},
        {"corrupt", [](const Resources& r) { r.write(kLastLightFile, "RIFF\x10\0\0\0WEBPVP8 garbage"); }, WelcomePainting::none},
        {"1671 pixels wide", [](const Resources& r) { r.painting(1671, 941); }, WelcomePainting::still},
        {"the painting's size", [](const Resources& r) { r.painting(kPaintingWidth, kPaintingHeight); }, WelcomePainting::still},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an empty folder, so a painting written for one case cannot be found by
        // the next.
        Resources resources;
        c.make(resources);
        auto welcome = shownWelcome(resources.path());
        // Waiting comes before the checks because a painting still being loaded could not be told
        // from one that failed to load.
        ASSERT_TRUE(welcome->waitForArt(5000));
        EXPECT_EQ(welcome->painting(), c.shown);
        EXPECT_EQ(welcome->surface(), nullptr);  // animation not allowed here: never an OpenGL surface
    }
}

TEST(Welcome, NoOpenGLContextShowsTheStillPicture) {
    // The test platform offers no OpenGL: even with animation allowed, the still shows.
    test::application();
    // The shaders must be read successfully first. With empty shaders the pipeline check below
    // could come out false for want of sources, and the test would no longer be about the missing
    // context.
    const LakeShaders shaders = LakeShaders::read(KELMO_RESOURCES);
    ASSERT_FALSE(shaders.empty());
    if (lakePipelineAvailable(shaders)) GTEST_SKIP() << "this platform has OpenGL";
    // Built directly instead of through shownWelcome(), which would turn animation off and give
    // the still picture for a different reason.
    Welcome welcome(Welcome::Options{KELMO_RESOURCES});
    welcome.resize(1260, 830);
    welcome.show();
    ASSERT_TRUE(welcome.waitForArt(5000));
    EXPECT_EQ(welcome.painting(), WelcomePainting::still);
    EXPECT_EQ(welcome.surface(), nullptr);
    EXPECT_TRUE(LakeShaders::read("/nonexistent").empty());
}

TEST(Welcome, TitleFontAndItsFallback) {
    test::application();
    Resources resources;
    // A file that exists but holds no font, and below it a path that does not exist: both must end
    // in a choice whose custom() is false.
    resources.write("InstrumentSerif-Italic.ttf", "not a font");
    EXPECT_FALSE(registerTitleFont(QString::fromStdString(resources.path() + "/InstrumentSerif-Italic.ttf")).custom());
    EXPECT_FALSE(registerTitleFont(QStringLiteral("/nonexistent/InstrumentSerif-Italic.ttf")).custom());

    // A default-constructed choice is the fallback. The second argument of titleFont() scales the
    // size, rounded to whole pixels: 92 × 0.78 = 71.76 gives 72.
    const TitleFontChoice fallback;
    const QFont serif = titleFont(fallback, 1);
    EXPECT_TRUE(serif.italic());
    EXPECT_EQ(serif.pixelSize(), 92);
    EXPECT_EQ(titleFont(fallback, 0.78).pixelSize(), 72);

    const QString shipped = QStringLiteral(KELMO_RESOURCES "/") + QLatin1String(kTitleFontFile);
    // Placed after the fallback checks, which need no shipped file and so have already run when
    // the rest is skipped.
    if (!QFileInfo::exists(shipped)) GTEST_SKIP() << "the title font is not in the resources";
    // Registered by family and italic style (Qt does not match the PostScript name).
    const TitleFontChoice instrument = registerTitleFont(shipped);
    ASSERT_TRUE(instrument.custom());
    EXPECT_EQ(instrument.family, QStringLiteral("Instrument Serif"));
    const QFont font = titleFont(instrument, 1.36);
    // The custom face has a larger base size than the fallback: 92 × 1.36 would give only about
    // 125.
    EXPECT_EQ(font.pixelSize(), 152);
    EXPECT_TRUE(font.italic());
    // QFontInfo reports the font Qt really matched, whereas QFont would just repeat the family
    // asked for.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Instrument Serif"));
}

TEST(Welcome, HeadlineDescriptionAndButtonsFollowTheSet) {
    Resources resources;
    auto welcome = shownWelcome(resources.path());
    welcome->apply(table(false));
    EXPECT_EQ(welcome->headline()->first(), QStringLiteral("Color grading"));
    EXPECT_EQ(welcome->headline()->second(), QStringLiteral("for Linux."));
    EXPECT_EQ(welcome->description()->paragraph(),
              QStringLiteral("Create a project folder or drop photos and clips here to start editing."));
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(welcome->continueButton()->isHidden());
    EXPECT_TRUE(welcome->newButton()->prominent());
    EXPECT_FALSE(welcome->openButton()->prominent());
    EXPECT_EQ(welcome->newButton()->text(), QStringLiteral("New project"));
    EXPECT_EQ(welcome->openButton()->text(), QStringLiteral("Open project"));
    EXPECT_EQ(welcome->newButton()->toolTip(), QStringLiteral("Create a named folder and project file  Ctrl+N"));
    EXPECT_EQ(welcome->openButton()->toolTip(), QStringLiteral("Open a saved Kelmo project  Ctrl+O"));
    EXPECT_EQ(welcome->askButton()->toolTip(), QStringLiteral("Ask Kelmo about grading  Ctrl+?"));

    // Only 1 takes the singular; 0 reads "0 files". The same window runs through all three counts,
    // so each pass must also replace the text of the one before.
    for (const std::size_t count : {std::size_t(1), std::size_t(0), std::size_t(300)}) {
        // The description's count comes from here and not from the command table, whose itemCount
        // stays at 3 in all passes.
        welcome->setContent({true, QStringLiteral("Trip"), count});
        welcome->apply(table(true));
        EXPECT_EQ(welcome->headline()->first(), QStringLiteral("Welcome"));
        EXPECT_EQ(welcome->headline()->second(), QStringLiteral("back."));
        EXPECT_EQ(welcome->description()->shownTitle(), QStringLiteral("Trip"));
        EXPECT_EQ(welcome->description()->count(),
                  count == 1 ? QStringLiteral("·  1 file") : QStringLiteral("·  %1 files").arg(count));
        EXPECT_FALSE(welcome->continueButton()->isHidden());
        EXPECT_TRUE(welcome->continueButton()->prominent());
        EXPECT_FALSE(welcome->newButton()->prominent());
        EXPECT_EQ(welcome->continueButton()->toolTip(), QStringLiteral("Continue Trip"));
    }
    // A long title is cut in the middle to fit 450 × s with its count.
    welcome->setContent({true, QString(200, QLatin1Char('x')) + QStringLiteral("END"), 2});
    // U+2026 is the ellipsis put in place of the cut middle. No apply() follows setContent(), so
    // setContent() has to refresh the description by itself.
    EXPECT_TRUE(welcome->description()->shownTitle().contains(QChar(0x2026)));
    EXPECT_LE(welcome->description()->width(), 451);
}

TEST(Welcome, ProjectCommandsDisabledWhenTheyCannotRunAndAskNever) {
    Resources resources;
    auto welcome = shownWelcome(resources.path());
    // One recent project is passed because the recent button is hidden when the list is empty.
    welcome->apply(table(false, {Url::fromFilePath("/p/Trip.kelmo")}, false));
    EXPECT_FALSE(welcome->newButton()->isEnabled());
    EXPECT_FALSE(welcome->openButton()->isEnabled());
    EXPECT_FALSE(welcome->recentButton()->isEnabled());
    EXPECT_TRUE(welcome->askButton()->isEnabled());
}

TEST(Welcome, RecentProjectsMenu) {
    Resources resources;
    auto welcome = shownWelcome(resources.path());
    welcome->apply(table(false));
    EXPECT_TRUE(welcome->recentButton()->isHidden());
    // Without Recent, Ask follows the spacer at the trailing margin.
    const WelcomeLayout& layout = welcome->layout();
    // QRect::right() is x + width − 1, so 1 is added to get the real edge before comparing it with
    // the margin.
    EXPECT_NEAR(welcome->askButton()->geometry().right() + 1, 1260 - layout.margin, 1);

    const Url trip = Url::fromFilePath("/p/Trip.kelmo"), json = Url::fromFilePath("/p/Lake.kelmo.json");
    // The second table on the same window must bring the hidden button back and move Ask beside
    // it.
    welcome->apply(table(false, {trip, json}));
    ASSERT_FALSE(welcome->recentButton()->isHidden());
    EXPECT_EQ(welcome->recentButton()->toolTip(), QStringLiteral("Open a recent project"));
    EXPECT_LT(welcome->recentButton()->geometry().right(), welcome->askButton()->geometry().left());
    const QList<QAction*> actions = welcome->recentMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Trip"));
    // Both suffixes go: "Lake.kelmo.json" is shown as "Lake", not "Lake.kelmo".
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Lake"));
    EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("/p/Trip.kelmo"));

    // The spy records only signals sent after it is connected, so it comes before the trigger.
    QSignalSpy recent(welcome.get(), &Welcome::recentRequested);
    actions[1]->trigger();
    ASSERT_EQ(recent.size(), 1);
    // The signal carries the full URL, as the short menu text could not tell two projects of the
    // same name apart.
    EXPECT_EQ(recent[0][0].value<Url>(), json);
}

TEST(Welcome, ButtonsAskForTheirCommands) {
    Resources resources;
    auto welcome = shownWelcome(resources.path());
    welcome->setContent({true, QStringLiteral("Trip"), 3});
    welcome->apply(table(true));
    QSignalSpy commands(welcome.get(), &Welcome::commandRequested);
    // The click order fixes the indexes checked below. The continue button can be clicked only
    // because the table has content.
    for (LensButton* button : {welcome->continueButton(), welcome->newButton(), welcome->openButton(), welcome->askButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands[0][0].value<Command>(), Command::welcomeContinue);
    EXPECT_EQ(commands[1][0].value<Command>(), Command::welcomeNew);
    EXPECT_EQ(commands[2][0].value<Command>(), Command::welcomeOpen);
    EXPECT_EQ(commands[3][0].value<Command>(), Command::askKelmo);
}

TEST(Welcome, GeometryFromTheWindowSize) {
    Resources resources;
    for (const QSize size : {QSize(1260, 830), QSize(940, 650), QSize(2400, 1400)}) {
        SCOPED_TRACE(size.width());
        auto welcome = shownWelcome(resources.path(), size);
        welcome->apply(table(false, {Url::fromFilePath("/p/Trip.kelmo")}));
        const WelcomeLayout& layout = welcome->layout();
        EXPECT_EQ(layout.scale, welcomeLayout(size.width(), size.height()).scale);
        // The text column at the margin, centred vertically; the top row at its padding.
        EXPECT_EQ(welcome->headline()->x(), int(std::lround(layout.margin)));
        const int top = welcome->headline()->y(), bottom = welcome->newButton()->geometry().bottom();
        // Equal space above and below means top + bottom equals the height: a column from 200 to
        // 630 sums to 830. A tolerance of 4 on the sum lets the centre be off by 2 pixels.
        EXPECT_NEAR(top + bottom, size.height(), 4);
        EXPECT_GE(welcome->headline()->y(), 22 + 44);  // below the top row
        // Nothing is cut off: every part lies inside the window.
        for (QWidget* part : std::initializer_list<QWidget*>{welcome->headline(), welcome->description(),
                                                             welcome->newButton(), welcome->openButton(),
                                                             welcome->recentButton(), welcome->askButton()})
            EXPECT_TRUE(welcome->rect().contains(part->geometry())) << part->metaObject()->className();
        // The headline's lines do not run into the description.
        EXPECT_LT(welcome->headline()->geometry().bottom(), welcome->description()->y());
    }
}

}  // namespace
}  // namespace kelmo
