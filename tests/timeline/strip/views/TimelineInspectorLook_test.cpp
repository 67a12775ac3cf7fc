// The inspector's pages, the chooser, the handles and a layer row laid out at their
// real sizes: no text of a button or label is cut short of its own width, and every
// control lies inside the 302 pt panel. With KELMO_SCREENSHOT_DIR set, each is also
// written there as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/views/TimelineHandles.h"
#include "timeline/strip/views/TimelineInspector.h"
#include "timeline/strip/views/TimelineLayerRow.h"
#include "timeline/strip/views/TimelineMovieChooser.h"
#include "timeline/strip/views/TimelineRowArea.h"

namespace kelmo {
namespace {

void save(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("KELMO_SCREENSHOT_DIR");
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    if (!dir.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + ".png"));
}

// Labels and buttons that show their whole text, inside the panel's width.
void expectNothingCut(QWidget& root, QWidget* page) {
    const QRect bounds(QPoint(0, 0), root.size());
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&root)) continue;
        const QRect inRoot(child->mapTo(&root, QPoint(0, 0)), child->size());
        if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child)) {
            EXPECT_LE(inRoot.right(), bounds.right()) << child->metaObject()->className() << " "
                                                      << child->accessibleName().toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap() && !label->text().isEmpty())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->text().isEmpty() &&
                                                                    button->toolTip() != button->text() &&
                                                                    button->toolTip().isEmpty())
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << button->text().toStdString();
    }
}

struct LookTest : ::testing::Test {
    QApplication& app = test::application();
    ManualMainExecutor main;
    LookTest() { applyDarkAppearance(app); }
};

TEST_F(LookTest, InspectorPages) {
    TimelineDraft draft = test::draftOf({test::clipMedia("a_long_clip_name_from_the_card.mov", 20, 25),
                                         test::clipMedia("b.mov", 20, 25)},
                                        {test::cutOf("a_long_clip_name_from_the_card.mov", 0, 10)});
    VideoLayer layer;
    layer.source = test::clipUrl("b.mov");
    layer.offset = 0;
    layer.end = 5;
    layer.motion.keys = {{0, LayerPose{}}, {4, LayerPose{}}};
    draft.canvas.layers = {layer};
    draft.canvas.bars = 0.128;
    std::vector<Frame> clips;
    for (int i = 0; i < 5; ++i) clips.push_back(Frame{test::clipUrl("clip" + std::to_string(i) + ".mov")});
    for (TimelineTab tab : {TimelineTab::canvas, TimelineTab::transform, TimelineTab::crop}) {
        const auto target = *draft.target(1, tab == TimelineTab::canvas ? std::nullopt : std::optional(layer.id));
        TimelineInspector panel(main, {draft, target, 1, clips, tab, false}, {});
        panel.resize(302, 700);
        panel.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.width(), 302);
        expectNothingCut(panel, panel.page(tab));
        save(panel, QStringLiteral("inspector-%1").arg(QString::fromUtf8(tabTitle(tab).data(), int(tabTitle(tab).size()))));
    }
}

// The first column from the left with text in it: white on the dark button.
int firstTextColumn(QWidget& widget) {
    const QImage picture = widget.grab().toImage();
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (qGray(picture.pixel(x, y)) > 150) return x;
    return -1;
}

TEST_F(LookTest, MenuPickersKeepTheirTextOffTheLeftEdgeAndClearOfTheirArrow) {
    for (const char* name : {"a.mov", "a_long_clip_name_from_the_card_of_the_second_camera.mov"}) {
        SCOPED_TRACE(name);
        TimelineDraft draft = test::draftOf({test::clipMedia(name, 20, 25)}, {test::cutOf(name, 0, 10)});
        TimelineInspector panel(main, {draft, *draft.target(1, std::nullopt), 1, {}, TimelineTab::canvas, false}, {});
        panel.resize(302, 700);
        panel.show();
        QCoreApplication::processEvents();
        for (QPushButton* picker : {panel.layerMenuButton(), panel.presetButton(), panel.barsButton()}) {
            SCOPED_TRACE(picker->accessibleName().toStdString());
            ASSERT_FALSE(picker->text().isEmpty());
            EXPECT_GE(firstTextColumn(*picker), 6);
        }
        // The clip's name, shortened in the middle where it must be, ends before the
        // arrow: a border and 8 points of padding on each side, the arrow inside the right one.
        QPushButton* layer = panel.layerMenuButton();
        EXPECT_TRUE(layer->toolTip().contains(QString::fromUtf8(name)));
        EXPECT_EQ(layer->text().contains(QChar(0x2026)), layer->text() != layer->toolTip());
        const int arrow = layer->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, layer);
        EXPECT_LE(layer->fontMetrics().horizontalAdvance(layer->text()) + 2 * (1 + 8) + arrow, layer->width())
            << layer->text().toStdString();
    }
}

TEST_F(LookTest, ChooserHandlesAndRow) {
    std::vector<Frame> clips;
    TimelineMediaTable media;
    std::unordered_map<Url, QImage> pictures;
    for (int i = 0; i < 20; ++i) {
        Frame clip{Url::fromFilePath("/Volumes/Card/DCIM/clip_" + std::to_string(i) + ".mov")};
        if (i % 3) media[clip.url] = test::clipMedia("x.mov", 10 + i * 7.31, 25);
        if (i % 2) {
            QImage picture(160, 90, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 17 % 360, 120, 200));
            pictures[clip.url] = picture;
        }
        clips.push_back(clip);
    }
    TimelineMovieChooser chooser(main, clips, media, pictures, true, {});
    chooser.show();
    QCoreApplication::processEvents();
    expectNothingCut(chooser, &chooser);
    save(chooser, QStringLiteral("chooser"));

    QWidget viewer;
    viewer.resize(640, 360);
    viewer.setAutoFillBackground(true);
    QPalette palette = viewer.palette();
    palette.setColor(QPalette::Window, QColor(60, 70, 80));
    viewer.setPalette(palette);
    auto* handles = new TimelineHandles(&viewer);
    handles->setGeometry(viewer.rect());
    LayerPose pose;
    pose.x = 0.6;
    pose.y = 0.45;
    pose.scale = 0.5;
    pose.rotation = 30;
    handles->setItem(pose, false, {1920, 1080});
    viewer.show();
    QCoreApplication::processEvents();
    save(viewer, QStringLiteral("handles"));
    // The grips are drawn where the box puts them: a white square at each corner grip,
    // the blue circle of the rotate grip, and the canvas showing through the middle.
    const QImage drawn = viewer.grab().toImage();
    const auto at = [&](const HandlePoint& p) { return drawn.pixelColor(int(std::lround(p.x)), int(std::lround(p.y))); };
    const TimelineHandleBox box = handles->box();
    for (const HandlePoint& grip : box.cornerGrips()) EXPECT_EQ(at(grip), QColor(Qt::white)) << grip.x << ", " << grip.y;
    const HandlePoint rotate = box.rotateGrip();
    EXPECT_EQ(at({rotate.x + 8, rotate.y}), QColor(18, 92, 240));
    EXPECT_EQ(at(box.center), QColor(60, 70, 80));

    auto draft = test::stripDraft({10});
    draft->addMedia(test::stripMedia("layer_with_a_name.mov", 20));
    VideoLayer one, two;
    one.source = test::stripClip("layer_with_a_name.mov");
    one.offset = 1;
    one.end = 6;
    one.motion.keys = {{1, LayerPose{}}, {3, LayerPose{}}};
    two = one;
    two.id = Uuid::random();
    two.offset = 10;
    draft->canvas.layers = {one, two};
    TimelineRowArea area;
    area.setLayerRowFactory(makeTimelineLayerRow);
    test::FakePlayer player;
    auto context = std::make_shared<TimelineRowContext>();
    context->layout = test::stripLayout(draft, 900);
    context->selectedLayer = one.id;
    context->player = &player;
    area.setContext(context);
    area.resize(900, area.height());
    area.show();
    QCoreApplication::processEvents();
    // Only a picture of the rows for a person to look at: what a row draws where (its
    // key diamonds in the strip's yellow) is checked by the layer row's own tests.
    save(area, QStringLiteral("layer-rows"));
}

}  // namespace
}  // namespace kelmo
