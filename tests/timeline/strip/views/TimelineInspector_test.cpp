// The timeline inspector panel: what its controls show and send for a draft, and
// that an update in place keeps a slider drag's undo state.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/strip/views/CanvasDimensions.h"
#include "timeline/strip/views/CanvasSlider.h"
#include "timeline/strip/views/TimelineInspector.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;
using test::draftOf;

// Builds inspector panels from a small draft, works their buttons, menus and sliders, and checks
// the texts shown and the changes sent. The callbacks record what they get and leave the draft
// alone. A test that needs the effect of a change writes it into the draft itself and then calls
// update() with fresh inputs, as an editor would. Most tests share one fixture, whose draft,
// selection and playhead are read anew whenever inputs are made.
VideoLayer layerOf(double offset, double length, bool hidden = false) {
    VideoLayer layer;
    layer.source = clipUrl("b.mov");
    layer.offset = offset;
    // The end is a time in the source, so it equals the length just because the start keeps its
    // default of 0.
    layer.end = length;
    layer.hidden = hidden;
    return layer;
}

// The names are numbered from clip0.mov, so the URLs differ and a test can tell the menu entries
// apart.
std::vector<Frame> clips(std::size_t count) {
    std::vector<Frame> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(Frame{clipUrl("clip" + std::to_string(i) + ".mov")});
    return out;
}

// Holds the state a panel is built from and the lists its callbacks fill. The panel is declared
// last and so destroyed first, while the executor and the lists it refers to still exist.
struct InspectorTest : ::testing::Test {
    QApplication& app = test::application();
    ManualMainExecutor main;
    TimelineDraft draft = draftOf({clipMedia("a.mov", 20, 25), clipMedia("b.mov", 20, 25)}, {cutOf("a.mov", 0, 10)});
    std::optional<Uuid> selected;
    double playhead = 1;
    std::vector<std::pair<TimelineCanvas, bool>> canvases;
    std::vector<std::pair<ClipMotion, bool>> motions;
    std::vector<TimelineDraft::LayerAction> actions;
    std::vector<double> seeks;
    std::unique_ptr<TimelineInspector> panel;

    // Takes the draft, selection and playhead as they are at the call, so change those first and
    // call this afterwards. The target is dereferenced unchecked: the playhead and selection must
    // name something that exists in the draft.
    TimelineInspector::Inputs inputs(std::size_t clipCount = 3, TimelineTab tab = TimelineTab::canvas) {
        return {draft, *draft.target(playhead, selected), playhead, clips(clipCount), tab, false};
    }
    // Replaces the current panel, but the recorded lists stay as they were. Tabs and selection
    // have no callback here; a test that needs those makes its own inspector.
    void build(std::size_t clipCount = 3, TimelineTab tab = TimelineTab::canvas) {
        TimelineInspector::Callbacks callbacks;
        callbacks.onCanvas = [this](const TimelineCanvas& c, bool step) { canvases.emplace_back(c, step); };
        callbacks.onMotion = [this](const ClipMotion& m, bool step) { motions.emplace_back(m, step); };
        callbacks.onLayerAction = [this](TimelineDraft::LayerAction a) { actions.push_back(a); };
        callbacks.onSeek = [this](double t) { seeks.push_back(t); };
        panel = std::make_unique<TimelineInspector>(main, inputs(clipCount, tab), callbacks);
    }
};

TEST_F(InspectorTest, WidthCanvasTextsAndPresets) {
    build();
    EXPECT_EQ(panel->width(), 302);
    EXPECT_EQ(panel->presetButton()->text(), "Match first clip");
    EXPECT_EQ(panel->sizeButton()->text(), "1920 × 1080 px");
    EXPECT_EQ(panel->aspectLabel()->text(), "1.78:1");
    EXPECT_EQ(panel->barsButton()->text(), "Off");
    EXPECT_TRUE(panel->swapButton()->isEnabled());
    panel->swapButton()->click();
    ASSERT_EQ(canvases.size(), 1u);
    EXPECT_EQ(canvases[0].first.width, 1080);
    // The flag marks the start of an undo step; a button press is a whole step by itself.
    EXPECT_TRUE(canvases[0].second);
    // The bars menu: 1.78 off on 16:9, 2.39 sends about 0.13.
    const auto items = panel->barsMenu()->actions();
    ASSERT_EQ(items.size(), 9);  // Off, divider, seven ratios
    EXPECT_FALSE(items[2]->isEnabled());
    // The fifth ratio, 2.39. A 16:9 canvas is 1.778 wide for a height of 1, so the picture keeps
    // 1.778 / 2.39 = 0.744 of the height and each bar takes half of the rest, 0.128. The panel
    // still counts from 1920 × 1080, because the swap above was recorded and not applied.
    items[6]->trigger();
    EXPECT_NEAR(canvases.back().first.bars, 0.128, 0.001);
    EXPECT_EQ(panel->presetMenu()->actions()[1]->text(), "YouTube · HD   1920 × 1080");
}

TEST_F(InspectorTest, ColourWellPacksSrgb) {
    build();
    panel->setBackground(Qt::white);
    EXPECT_EQ(canvases.back().first.background, 0xFFFFFF);
    // Extended RGB can hold parts outside 0 to 1, as wide-gamut colours do. They are clamped
    // before packing: 1.3 becomes FF, 0.5 rounds from 127.5 to 80, and -0.1 becomes 00.
    panel->setBackground(QColor::fromRgbF(1.3f, 0.5f, -0.1f).toExtendedRgb());
    EXPECT_EQ(canvases.back().first.background, 0xFF8000);
    panel->setBackground(QColor::fromHsvF(0, 1, 1));  // other models convert to RGB
    EXPECT_EQ(canvases.back().first.background, 0xFF0000);
}

TEST_F(InspectorTest, CustomSizePopup) {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    CanvasDimensions popup({2000, 1000}, [&](std::int64_t w, std::int64_t h) { sizes.emplace_back(w, h); });
    EXPECT_EQ(popup.widthField()->text(), "2000");
    EXPECT_EQ(popup.heightField()->text(), "1000");
    // The texts cover an empty field, letters and a number of twenty digits, which is more than a
    // 64-bit integer holds. All must leave the button disabled instead of sending a wrong size.
    const std::pair<const char*, bool> widths[] = {{"8192", false}, {"8191", false}, {"", false}, {"abc", false},
                                                  {"99999999999999999999", false}, {"4096", true}};
    // The limit is on the pair and not on one field: 4322 passes beside 4096 but fails beside
    // 8192, while 8192 passes below beside 4320.
    popup.heightField()->setText("4322");
    for (auto [w, ok] : widths) {
        popup.widthField()->setText(w);
        EXPECT_EQ(popup.applyButton()->isEnabled(), ok) << w << " × 4322";
    }
    popup.heightField()->setText("4320");
    popup.widthField()->setText("8192");
    EXPECT_TRUE(popup.applyButton()->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    popup.show();
    QCoreApplication::sendEvent(&popup, &escape);
    EXPECT_TRUE(sizes.empty());
    EXPECT_FALSE(popup.isVisible());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Escape has hidden the popup, so it is shown again; the fields still hold 8192 and 4320,
    // which Return then sends.
    popup.show();
    QCoreApplication::sendEvent(&popup, &enter);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], (std::pair<std::int64_t, std::int64_t>{8192, 4320}));
}

TEST_F(InspectorTest, AddLayerMenuOrChooser) {
    draft.canvas.layers = std::vector<VideoLayer>(7, layerOf(0, 2));
    // The vector is filled with copies of one layer, id included. Layers are looked up by id, so
    // each gets its own.
    for (auto& l : draft.canvas.layers) l.id = Uuid::random();
    build(24);
    EXPECT_TRUE(panel->addLayerButton()->isEnabled());
    ASSERT_EQ(panel->addLayerButton()->menu(), panel->addLayerMenu());
    const auto items = panel->addLayerMenu()->actions();
    // The 24 clips and two closing entries, the last of them the note on sound. One clip more and
    // the menu gives way to the chooser.
    ASSERT_EQ(items.size(), 26);
    EXPECT_EQ(items[0]->text(), "clip0.mov");
    EXPECT_EQ(items.back()->text(), "Picture only. Use Add audio for sound.");
    panel->update(inputs(25));
    EXPECT_EQ(panel->addLayerButton()->menu(), nullptr);  // a button that opens the chooser
    // The eighth layer is the one that turns the button off; with seven it was still enabled.
    draft.canvas.layers.push_back(layerOf(0, 2));
    panel->update(inputs(25));
    EXPECT_FALSE(panel->addLayerButton()->isEnabled());
}

TEST_F(InspectorTest, HiddenLayerKeepsItsControls) {
    // Later layers lie on top: the first becomes V2 and the second V3, with the cut below them as
    // V1. The menu lists them from the top down.
    draft.canvas.layers = {layerOf(0, 5), layerOf(0, 5, true)};
    selected = draft.canvas.layers[1].id;
    build(3, TimelineTab::transform);
    EXPECT_EQ(panel->layerMenuButton()->toolTip(), "V3   b.mov");
    const auto items = panel->layerMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->text(), "V3   b.mov  ·  Hidden");
    EXPECT_EQ(items[2]->text(), "V1   a.mov");
    // The panel is never shown in this test, so isVisible() would be false for any control.
    // isHidden() tells whether the control itself was hidden.
    EXPECT_FALSE(panel->layerControls()->isHidden());
    EXPECT_TRUE(panel->hideButton()->isEnabled());
    EXPECT_EQ(panel->hideButton()->accessibleName(), "Show layer");
    // V3 is already the topmost layer, so there is nothing to bring it in front of.
    EXPECT_FALSE(panel->forwardButton()->isEnabled());
    // Asks about the control and its parents below the panel, so a whole group that was disabled
    // counts as well. A hidden layer's pose and keys are locked, while the hide button stays
    // enabled to bring it back.
    EXPECT_FALSE(panel->poseSliders()[0]->isEnabledTo(panel.get()));
    EXPECT_FALSE(panel->keyButton()->isEnabledTo(panel.get()));
    panel->hideButton()->click();
    EXPECT_EQ(actions, std::vector<TimelineDraft::LayerAction>{TimelineDraft::LayerAction::toggleHidden});
}

TEST_F(InspectorTest, JumpOrMove) {
    // The movie is 10 seconds long and the playhead is at 1, outside both layers. The first layer
    // starts at 4, within the movie, so there is a place to jump to. The second starts at 10,
    // where the movie ends, so it can only be brought to the playhead.
    draft.canvas.layers = {layerOf(4, 2), layerOf(10, 2)};
    selected = draft.canvas.layers[0].id;
    build(3, TimelineTab::transform);
    EXPECT_EQ(panel->placeButton()->text(), "Jump to layer");
    panel->placeButton()->click();
    EXPECT_EQ(seeks, std::vector<double>{4});
    selected = draft.canvas.layers[1].id;
    panel->update(inputs(3, TimelineTab::transform));
    EXPECT_EQ(panel->placeButton()->text(), "Move layer to playhead");
    panel->placeButton()->click();
    EXPECT_EQ(actions.back(), TimelineDraft::LayerAction::moveToPlayhead);
}

TEST_F(InspectorTest, SliderDragSurvivesUpdatesAsOneStep) {
    build(3, TimelineTab::transform);
    CanvasSlider* scale = panel->poseSliders()[0];
    EXPECT_EQ(scale->fieldText(), "100");
    // The row remembers the drag and whether its first change has gone out. If an update replaced
    // the row, the next change would count as a new undo step.
    scale->setDragging(true);
    for (double v : {110.0, 120.0, 130.0}) {
        // Sends its change before returning, which is why the last recorded motion can be applied
        // right after it.
        scale->slideTo(v);
        // The editor applies each change and rebuilds the panel from the new draft.
        draft.setMotion(motions.back().first, 0, motions.back().second, playhead);
        panel->update(inputs(3, TimelineTab::transform));
        EXPECT_EQ(panel->poseSliders()[0], scale);  // the same row, updated in place
    }
    scale->setDragging(false);
    ASSERT_EQ(motions.size(), 3u);
    EXPECT_TRUE(motions[0].second);
    EXPECT_FALSE(motions[1].second);
    EXPECT_FALSE(motions[2].second);
    // Three changes but one entry to undo, as only the first carried the flag. The slider counts
    // in percent and the pose in fractions, so 130 is 1.3.
    EXPECT_EQ(draft.undo.size(), 1u);
    EXPECT_DOUBLE_EQ(motions.back().first.pose.scale, 1.3);
    EXPECT_EQ(scale->fieldText(), "130");
    // The field commits a clamped value as its own step.
    scale->commitField("5000");
    // 5000 % would be 50; the upper bound is 10, that is 1000 %.
    EXPECT_DOUBLE_EQ(motions.back().first.pose.scale, 10);
    EXPECT_TRUE(motions.back().second);
    scale->commitField("abc");
    // Text that is no number ends at the lower bound, 2 %, and not at the value from before.
    EXPECT_DOUBLE_EQ(motions.back().first.pose.scale, 0.02);
}

TEST_F(InspectorTest, KeyframesAndPresetsMenu) {
    build(3, TimelineTab::transform);
    EXPECT_EQ(panel->keyButton()->text(), "Add key");
    EXPECT_FALSE(panel->previousKeyButton()->isEnabled());
    // Without keys the menu offers presets, and the first of them sets two keys. Once there are
    // keys, a single entry that removes them takes their place.
    EXPECT_EQ(panel->motionMenu()->actions().size(), 5);
    panel->motionMenu()->actions()[0]->trigger();
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0].first.keys.size(), 2u);
    draft.setMotion(motions[0].first, 0, true, playhead);
    panel->update(inputs(3, TimelineTab::transform));
    EXPECT_EQ(panel->motionMenu()->actions().size(), 1);
    EXPECT_EQ(panel->motionMenu()->actions()[0]->text(), "Remove all keys and hold this frame");
    EXPECT_EQ(panel->rangeLabel()->text(), "2 in range");
    EXPECT_TRUE(panel->previousKeyButton()->isEnabled());
    // The playhead is at 1, so the key before it is the one at 0.
    panel->previousKeyButton()->click();
    EXPECT_EQ(seeks, std::vector<double>{0});
}

TEST_F(InspectorTest, ResetAsksOnlyWithKeysAndKeepsTheCrop) {
    ClipMotion motion;
    motion.pose.scale = 2;
    motion.crop = Framing{1, 2, 0, 0.5, 0.5};
    TimelineCut cut = draft.cuts[0];
    cut.motion = motion;
    draft = draftOf({clipMedia("a.mov", 20, 25), clipMedia("b.mov", 20, 25)}, {cut});
    build(3, TimelineTab::transform);
    panel->resetTransform();  // no keys: at once
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0].first.crop, motion.crop);
    EXPECT_EQ(motions[0].first.pose, LayerPose{});

    motion.keys = {{1, LayerPose{}}};
    cut.motion = motion;
    draft = draftOf({clipMedia("a.mov", 20, 25), clipMedia("b.mov", 20, 25)}, {cut});
    panel->update(inputs(3, TimelineTab::transform));
    QString asked;
    // Must be set up before resetTransform(), which does not return until its question has been
    // answered.
    test::whenShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Reset transform") button->click();
    });
    panel->resetTransform();
    EXPECT_EQ(asked, "Reset this transform and remove its keyframes?");
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_TRUE(motions[1].first.keys.empty());
    EXPECT_EQ(motions[1].first.crop, motion.crop);
}

// Makes its own inspector to record tabs and selections. V1 is the cut and no layer, so it is
// chosen as an empty id, and the panel leaves the canvas tab for transform. Choosing a real layer
// afterwards sends no second tab change.
TEST_F(InspectorTest, ChoosingV1MovesToTransform) {
    draft.canvas.layers = {layerOf(0, 5)};
    std::vector<TimelineTab> tabs;
    std::vector<std::optional<Uuid>> chosen;
    TimelineInspector::Callbacks callbacks;
    callbacks.onTab = [&](TimelineTab t) { tabs.push_back(t); };
    callbacks.onSelect = [&](std::optional<Uuid> id) { chosen.push_back(id); };
    TimelineInspector inspector(main, inputs(3, TimelineTab::canvas), callbacks);
    inspector.layerMenu()->actions().back()->trigger();
    EXPECT_EQ(chosen, std::vector<std::optional<Uuid>>{std::nullopt});
    EXPECT_EQ(tabs, std::vector<TimelineTab>{TimelineTab::transform});
    inspector.layerMenu()->actions().front()->trigger();
    EXPECT_EQ(chosen.back(), draft.canvas.layers[0].id);
    EXPECT_EQ(tabs.size(), 1u);
}

TEST_F(InspectorTest, CropTabRows) {
    draft.canvas.layers = {layerOf(0, 5)};
    selected = draft.canvas.layers[0].id;
    build(3, TimelineTab::crop);
    EXPECT_EQ(panel->aspectPicker()->currentText(), "Original");
    // Uncropped, the whole frame is in view and there is no room to shift it, so the position
    // slider is off.
    EXPECT_FALSE(panel->cropSliders()[1]->isEnabled());
    EXPECT_FALSE(panel->resetCropButton()->isEnabled());
    panel->cropSliders()[0]->commitField("200");
    ASSERT_EQ(motions.size(), 1u);
    ASSERT_TRUE(motions[0].first.crop);
    EXPECT_EQ(motions[0].first.crop->zoom, 2);
    // The callback has only recorded the crop; it is written into the layer by hand so that the
    // update can show it.
    draft.canvas.layers[0].motion = motions[0].first;
    panel->update(inputs(3, TimelineTab::crop));
    EXPECT_TRUE(panel->cropSliders()[1]->isEnabled());
    // At zoom 2 the crop spans half of the frame, so its centre must stay a quarter away from both
    // sides: 25 % to 75 %. The slider counts in tenths of a percent.
    EXPECT_EQ(panel->cropSliders()[1]->slider()->minimum(), 250);  // 25.0 %
    EXPECT_EQ(panel->cropSliders()[1]->slider()->maximum(), 750);
    EXPECT_TRUE(panel->resetCropButton()->isEnabled());
}

}  // namespace
}  // namespace kelmo
