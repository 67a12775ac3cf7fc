/*
 * Builds the inspector panel once and from then on mirrors a single value, inputs_, into its
 * widgets. The constructor lays out a header, the tabs, the layer controls and three stacked
 * pages, and refresh() copies inputs_ into them; update() swaps in new inputs and refreshes again.
 * Edits do not touch the draft here: a handler works out a new canvas or motion from the current
 * inputs_ and hands it to a callback, so the panel shows the result once update() brings it back.
 * The tab is the one input the panel changes by itself.
 */
#include "timeline/strip/views/TimelineInspector.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/ElidedPicker.h"
#include "ui/Icons.h"
#include "ui/Popover.h"
#include "delivery/views/DeliveryPanels.h"
#include "delivery/views/Segmented.h"
#include "timeline/strip/InspectorCanvas.h"
#include "timeline/strip/InspectorMotion.h"
#include "timeline/strip/views/CanvasDimensions.h"
#include "timeline/strip/views/CanvasSlider.h"
#include "timeline/strip/views/InspectorWidgets.h"
#include "timeline/strip/views/TimelineMovieChooser.h"

namespace kelmo {

namespace IC = InspectorCanvas;
namespace IM = InspectorMotion;
namespace IP = TimelinePanel;

namespace {
// The order of the titles carries meaning, because picked reports an index that callers cast to
// TimelineTab or compare with 0 or 1. Moving a title changes what a click on it does.
Segmented* segmented(const QStringList& titles, const QString& name, QWidget* parent) {
    auto* control = new Segmented(parent);
    control->setOptions(titles);
    control->setAccessibleName(name);
    return control;
}

QString q(const std::string& text) { return QString::fromStdString(text); }
// A view need not end in a null character, so its length is passed along with its data.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QPushButton* menuButton(const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setAccessibleName(accessibleName);
    // The menu's arrow stays, as on the other pickers: a style rule for the arrow would
    // drop the padding and put the text against the left edge.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 8px; }"));
    return button;
}

// The row comes back without a parent. The caller has to install it with setLayout or addLayout,
// which then takes ownership.
QHBoxLayout* rowLayout() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

// The colour well: a small rounded swatch of the stored background.
class ColourWell : public QPushButton {
public:
    explicit ColourWell(QWidget* parent) : QPushButton(parent) { setFixedSize(34, 22); }
    void setColour(const QColor& colour) {
        colour_ = colour;
        QWidget::update();
    }

protected:
    // Replaces the button's own painting entirely, so there is no pressed or hover look. A
    // disabled well differs only by its fainter border, alpha 50 instead of 110.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, isEnabled() ? 110 : 50), 1));
        painter.setBrush(colour_);
        // Half-pixel insets put the one pixel pen on whole pixels. In the 34 by 22 well the
        // outline runs from 1.5 to 32.5 across and from 1.5 to 20.5 down, so the left edge covers
        // exactly the pixel from 1 to 2 and stays sharp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }

private:
    QColor colour_ = Qt::black;
};
}  // namespace

// inputs_ has to be filled before the body runs, because the Transform and Crop pages create their
// sliders from inputs_.target. The closing refresh() has to come last, since it writes to widgets
// from every build method.
TimelineInspector::TimelineInspector(MainExecutor& main, Inputs inputs, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), main_(main), inputs_(std::move(inputs)), callbacks_(std::move(callbacks)) {
    setFixedWidth(IP::kWidth);
    setFont(textFont(TextStyle::callout));  // the panel's text, which its rows inherit
    // A child widget does not paint its palette's Window colour unless it fills its own
    // background, so the dark colour set below depends on this flag.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(28, 28, 32, 235));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    tabs_ = segmented({QStringLiteral("Canvas"), QStringLiteral("Transform"), QStringLiteral("Crop")},
                      QStringLiteral("Inspector"), this);
    // The picked index is cast straight to TimelineTab, and refresh() casts the tab back to an
    // index for both tabs_ and pages_. The titles above, the enumerators and the order in which
    // pages are added must therefore stay the same. The panel is refreshed before the callback, so
    // an update() made from within the callback has the last word.
    connect(tabs_, &Segmented::picked, this, [this](int index) {
        inputs_.tab = TimelineTab(index);
        refresh();
        if (callbacks_.onTab) callbacks_.onTab(inputs_.tab);
    });
    column->addWidget(tabs_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which suits the fixed panel width and the disabled
    // horizontal bar; only the height can scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    // The layer controls sit above the stack rather than in a page, so Transform and Crop share
    // one set. refreshLayerControls hides them on the Canvas tab.
    inner->addWidget(buildLayerControls());
    pages_ = new QStackedWidget(content);
    canvasPage_ = buildCanvasPage();
    transformPage_ = buildTransformPage();
    cropPage_ = buildCropPage();
    pages_->addWidget(canvasPage_);
    pages_->addWidget(transformPage_);
    pages_->addWidget(cropPage_);
    inner->addWidget(pages_);
    inner->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);
    refresh();
}

QWidget* TimelineInspector::page(TimelineTab tab) const {
    switch (tab) {
        case TimelineTab::canvas: return canvasPage_;
        case TimelineTab::transform: return transformPage_;
        case TimelineTab::crop: return cropPage_;
    }
    // Reached only by a value outside the three enumerators. Without a default case, compilers can
    // still warn when a new tab is not handled above.
    return canvasPage_;
}

// Hides QWidget::update() within this class, so a plain repaint has to be asked for by its
// qualified name. The new inputs replace the old ones completely, tab included: a caller that
// passes an outdated tab moves the user back to it.
void TimelineInspector::update(Inputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// Motion edits from the Transform and Crop pages leave through here. Clicks and menu choices pass
// true for newStep, while sliders pass on the flag they receive, which lets one drag be told apart
// from a series of separate edits. inputs_.target is not altered, so the next edit still starts
// from the old motion until update() is called.
void TimelineInspector::sendMotion(const ClipMotion& motion, bool newStep) {
    if (callbacks_.onMotion) callbacks_.onMotion(motion, newStep);
}

// --- Header ---------------------------------------------------------------------

QWidget* TimelineInspector::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = rowLayout();
    header->setLayout(row);
    layerButton_ = menuButton(QStringLiteral("Select video layer"), header);
    layerButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layerTitle_ = new ElidedPicker(layerButton_);
    layerMenu_ = new QMenu(layerButton_);
    layerButton_->setMenu(layerMenu_);
    addButton_ = new QPushButton(QStringLiteral("Layer"), header);
    addButton_->setIcon(symbolIcon(QStringLiteral("plus")));
    addButton_->setToolTip(q(IP::kAddLayerHelp));
    addButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addMenu_ = new QMenu(addButton_);
    // The rule is asked again at the time of the click, using the current inputs_. The handler
    // therefore does nothing in the state where refreshHeader has given the button a menu.
    connect(addButton_, &QPushButton::clicked, this, [this] {
        if (IP::addLayer(inputs_.draft, inputs_.clips.size(), inputs_.busy).opensChooser) openChooser();
    });
    row->addWidget(layerButton_, 1);
    row->addWidget(addButton_);
    return header;
}

void TimelineInspector::refreshHeader() {
    layerTitle_->setText(q(IP::targetTitle(inputs_.draft, inputs_.target)));
    // clear() deletes the actions the menu owns, and their connections go with them. Repeated
    // refreshes therefore do not pile up entries or handlers; the bars and motion menus rely on
    // the same thing.
    layerMenu_->clear();
    for (const auto& item : IP::layerMenu(inputs_.draft, inputs_.playhead)) {
        QAction* action = layerMenu_->addAction(q(item.title));
        const auto id = item.layer;
        connect(action, &QAction::triggered, this, [this, id] {
            if (callbacks_.onSelect) callbacks_.onSelect(id);
            // The entry without a layer id also switches the panel to the Transform tab. The new
            // tab is stored and reported first and the widgets follow, so a panel left on Canvas
            // or Crop ends up on Transform.
            if (!id) {
                inputs_.tab = TimelineTab::transform;
                if (callbacks_.onTab) callbacks_.onTab(inputs_.tab);
                refresh();
            }
        });
    }
    // One result decides both whether the button is enabled and how it behaves: either a click
    // opens the chooser, or a press opens a menu of clips.
    const auto add = IP::addLayer(inputs_.draft, inputs_.clips.size(), inputs_.busy);
    addButton_->setEnabled(add.enabled);
    addMenu_->clear();
    if (add.opensChooser) {
        // With a menu attached, pressing the button would open that menu instead of leading to the
        // chooser. Detaching does not delete addMenu_, which belongs to the button as its child
        // and is attached again in the other branch.
        addButton_->setMenu(nullptr);
    } else {
        for (const Frame& clip : inputs_.clips) {
            QAction* action = addMenu_->addAction(q(clip.url.lastPathComponent()));
            // The clip is captured by copy, so the entry does not depend on inputs_.clips, which
            // update() may replace while the menu exists.
            connect(action, &QAction::triggered, this, [this, clip] {
                if (callbacks_.onAddLayer) callbacks_.onAddLayer(clip);
            });
        }
        addMenu_->addSeparator();
        // A disabled entry that serves as a note under the clips; it has no handler.
        addMenu_->addAction(q(IP::kPictureOnly))->setEnabled(false);
        addButton_->setMenu(addMenu_);
    }
}

void TimelineInspector::openChooser() {
    auto* popup = new Popover(this);
    // The popup is created anew for each opening and frees itself, along with the chooser inside
    // it, when it closes.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* chooser = new TimelineMovieChooser(main_, inputs_.clips, inputs_.draft.media, {}, true,
                                             [this, popup](const Frame& clip) {
                                                 // Closing comes first, so the popup is gone from the
                                                 // screen by the time the clip is reported. Deletion
                                                 // on close is deferred to the event loop, which
                                                 // keeps the chooser and this lambda alive for the
                                                 // call that follows.
                                                 popup->close();
                                                 if (callbacks_.onAddLayer) callbacks_.onAddLayer(clip);
                                             },
                                             popup);
    layout->addWidget(chooser);
    popup->popUp(addButton_);
}

// --- Layer controls ---------------------------------------------------------------

QWidget* TimelineInspector::buildLayerControls() {
    layerControls_ = new QWidget(this);
    auto* column = new QVBoxLayout(layerControls_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = rowLayout();
    hide_ = symbolButton(QStringLiteral("eye"), QStringLiteral("Hide layer"), layerControls_);
    backward_ = symbolButton(QStringLiteral("arrow.down"), QStringLiteral("Send backward"), layerControls_);
    forward_ = symbolButton(QStringLiteral("arrow.up"), QStringLiteral("Bring forward"), layerControls_);
    delete_ = symbolButton(QStringLiteral("trash"), QStringLiteral("Delete layer"), layerControls_);
    // Makes one click handler per action. The returned lambda holds its own copies of this and the
    // action, so it stays valid after the local helper goes out of scope.
    const auto send = [this](TimelineDraft::LayerAction action) {
        return [this, action] {
            if (callbacks_.onLayerAction) callbacks_.onLayerAction(action);
        };
    };
    connect(hide_, &QPushButton::clicked, this, send(TimelineDraft::LayerAction::toggleHidden));
    connect(backward_, &QPushButton::clicked, this, send(TimelineDraft::LayerAction::sendBackward));
    connect(forward_, &QPushButton::clicked, this, send(TimelineDraft::LayerAction::bringForward));
    connect(delete_, &QPushButton::clicked, this, send(TimelineDraft::LayerAction::remove));
    row->addWidget(hide_);
    row->addWidget(backward_);
    row->addWidget(forward_);
    row->addStretch(1);
    row->addWidget(delete_);
    column->addLayout(row);
    place_ = linkButton(QString(), layerControls_);
    connect(place_, &QPushButton::clicked, this, [this] {
        // One button serves two purposes, so the click works out afresh which one applies and
        // where to jump. If the target has no layer controls, or the place is none, nothing is
        // sent.
        const auto controls = IP::layerControls(inputs_.draft, inputs_.target, inputs_.playhead);
        if (!controls) return;
        if (controls->place == IP::LayerControls::Place::jump) {
            if (callbacks_.onSeek) callbacks_.onSeek(controls->jumpTime);
        } else if (controls->place == IP::LayerControls::Place::moveHere) {
            if (callbacks_.onLayerAction) callbacks_.onLayerAction(TimelineDraft::LayerAction::moveToPlayhead);
        }
    });
    column->addWidget(place_);
    return layerControls_;
}

void TimelineInspector::refreshLayerControls() {
    const auto controls = IP::layerControls(inputs_.draft, inputs_.target, inputs_.playhead);
    // The controls need both a target that has them and a tab other than Canvas. When there are
    // none, the early return leaves the old icons and texts in place, which does not show because
    // the whole row is hidden.
    layerControls_->setVisible(controls && inputs_.tab != TimelineTab::canvas);
    if (!controls) return;
    // The icon shows the present state and the label names what a click will do: a hidden layer
    // gets the struck-out eye with "Show layer".
    setSymbol(hide_, controls->hidden ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
              controls->hidden ? QStringLiteral("Show layer") : QStringLiteral("Hide layer"));
    backward_->setEnabled(controls->canSendBackward);
    forward_->setEnabled(controls->canBringForward);
    place_->setVisible(controls->place != IP::LayerControls::Place::none);
    place_->setText(controls->place == IP::LayerControls::Place::jump ? QStringLiteral("Jump to layer")
                                                                      : QStringLiteral("Move layer to playhead"));
}

// --- Canvas tab --------------------------------------------------------------------

QWidget* TimelineInspector::buildCanvasPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* presets = rowLayout();
    presetButton_ = menuButton(QStringLiteral("Resolution preset"), page);
    presetButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    presetMenu_ = new QMenu(presetButton_);
    // The preset list does not depend on the draft, so this menu is filled once here and not in
    // refreshCanvas. Each handler still reads the draft's canvas at click time, so a preset is
    // applied to the latest canvas.
    for (const CanvasPreset& preset : CanvasPreset::all()) {
        QAction* action = presetMenu_->addAction(q(preset.menuTitle()));
        connect(action, &QAction::triggered, this, [this, preset] {
            if (callbacks_.onCanvas) callbacks_.onCanvas(IC::withPreset(inputs_.draft.canvas, preset), true);
        });
    }
    presetMenu_->addSeparator();
    connect(presetMenu_->addAction(QStringLiteral("Custom size…")), &QAction::triggered, this,
            &TimelineInspector::openCustomSize);
    presetButton_->setMenu(presetMenu_);
    swap_ = symbolButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Swap width and height"), page);
    connect(swap_, &QPushButton::clicked, this, [this] {
        // The size is derived from the draft and the target together, not read from the canvas
        // alone, and canSwap is checked again here as well as when the button is enabled.
        const CanvasSize size = IC::canvasSize(inputs_.draft, inputs_.target);
        if (IC::canSwap(size) && callbacks_.onCanvas) callbacks_.onCanvas(IC::swapped(inputs_.draft.canvas, size), true);
    });
    well_ = new ColourWell(page);
    well_->setToolTip(QStringLiteral("Canvas background"));
    well_->setAccessibleName(QStringLiteral("Canvas background"));
    connect(well_, &QPushButton::clicked, this, [this] {
        const auto rgb = IC::backgroundColor(inputs_.draft.canvas.background);
        const QColor picked = QColorDialog::getColor(QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue)),
                                                     this, QStringLiteral("Background"));
        // The dialog returns an invalid colour when it is cancelled, which leaves the background
        // as it was.
        if (picked.isValid()) setBackground(picked);
    });
    presets->addWidget(presetButton_, 1);
    presets->addWidget(swap_);
    presets->addWidget(well_);
    column->addLayout(presets);

    auto* size = rowLayout();
    sizeButton_ = linkButton(QString(), page);
    sizeButton_->setToolTip(QStringLiteral("Set a custom resolution"));
    connect(sizeButton_, &QPushButton::clicked, this, &TimelineInspector::openCustomSize);
    aspect_ = secondaryNote(QString(), page, false);
    size->addWidget(sizeButton_);
    size->addStretch(1);
    size->addWidget(aspect_);
    column->addLayout(size);
    column->addWidget(divider(page));

    auto* bars = rowLayout();
    auto* barsTitle = new QLabel(QStringLiteral("Cinema bars"), page);
    // pixelSize() is -1 for a font whose size was set in points; 13 is used in that case.
    barsTitle->setFont(systemFont(barsTitle->font().pixelSize() > 0 ? barsTitle->font().pixelSize() : 13, QFont::Medium));
    barsButton_ = menuButton(QStringLiteral("Black bar preset"), page);
    barsButton_->setFixedWidth(96);
    // Left empty here because the allowed ratios depend on the canvas shape; refreshCanvas fills
    // it.
    barsMenu_ = new QMenu(barsButton_);
    barsButton_->setMenu(barsMenu_);
    bars->addWidget(barsTitle);
    bars->addStretch(1);
    bars->addWidget(barsButton_);
    column->addLayout(bars);

    // The canvas stores the bars as a fraction while the slider works in percent: refreshCanvas
    // shows 0.12 as 12, and a moved slider goes back through barsFromPercent. With at most 45
    // percent on each of two edges, at least 10 percent of the picture stays visible between the
    // bars.
    perEdge_ = new CanvasSlider({"Per edge", 0, {0, 45}, "%"}, [this](double value, bool newStep) {
        if (callbacks_.onCanvas)
            callbacks_.onCanvas(IC::withBars(inputs_.draft.canvas, IC::barsFromPercent(value)), newStep);
    }, page);
    column->addWidget(perEdge_);
    column->addWidget(
        secondaryNote(QStringLiteral("Bars cover all layers. Use Transform to reposition a shot inside the frame."), page));
    resetCanvas_ = linkButton(QStringLiteral("Reset canvas"), page);
    connect(resetCanvas_, &QPushButton::clicked, this, [this] {
        if (callbacks_.onCanvas) callbacks_.onCanvas(IC::reset(inputs_.draft.canvas), true);
    });
    column->addWidget(resetCanvas_);
    column->addStretch(1);
    return page;
}

void TimelineInspector::refreshCanvas() {
    const TimelineCanvas& canvas = inputs_.draft.canvas;
    const CanvasSize size = IC::canvasSize(inputs_.draft, inputs_.target);
    presetButton_->setText(q(IC::presetTitle(canvas)));
    swap_->setEnabled(IC::canSwap(size));
    const auto rgb = IC::backgroundColor(canvas.background);
    // well_ is declared with a more general type because ColourWell is local to this file. The
    // cast holds as long as buildCanvasPage is the one place that assigns it, and it assigns a
    // ColourWell.
    static_cast<ColourWell*>(well_)->setColour(QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue)));
    sizeButton_->setText(q(IC::sizeText(size)));
    aspect_->setText(q(IC::aspectText(size)));
    barsButton_->setText(q(IC::barsLabel(canvas.bars, size.aspect())));
    barsMenu_->clear();
    connect(barsMenu_->addAction(QStringLiteral("Off")), &QAction::triggered, this, [this] {
        if (callbacks_.onCanvas) callbacks_.onCanvas(IC::withBars(inputs_.draft.canvas, 0), true);
    });
    barsMenu_->addSeparator();
    for (double ratio : IC::barRatios()) {
        QAction* action = barsMenu_->addAction(q(IC::ratioText(ratio)));
        action->setEnabled(IC::barRatioEnabled(ratio, size.aspect()));
        connect(action, &QAction::triggered, this, [this, ratio] {
            // The bars needed for a ratio depend on the canvas aspect, so that is worked out at
            // the click rather than captured with the ratio.
            const double aspect = IC::canvasSize(inputs_.draft, inputs_.target).aspect();
            if (callbacks_.onCanvas) callbacks_.onCanvas(IC::withBars(inputs_.draft.canvas, IC::barsFor(ratio, aspect)), true);
        });
    }
    perEdge_->setRow({"Per edge", canvas.bars * 100, {0, 45}, "%"});
}

void TimelineInspector::setBackground(const QColor& picked) {
    // The picked colour may be held in another form such as HSV, so it is converted to RGB before
    // its channels, each from 0 to 1, are packed into the integer the canvas stores. An invalid
    // colour sends nothing.
    const QColor srgb = picked.convertTo(QColor::Rgb);
    if (!srgb.isValid()) return;
    const std::int64_t packed = IC::packBackground({srgb.redF(), srgb.greenF(), srgb.blueF()});
    if (callbacks_.onCanvas) callbacks_.onCanvas(IC::withBackground(inputs_.draft.canvas, packed), true);
}

void TimelineInspector::openCustomSize() {
    auto* popup = new CanvasDimensions(IC::canvasSize(inputs_.draft, inputs_.target),
                                       [this](std::int64_t w, std::int64_t h) {
                                           if (callbacks_.onCanvas)
                                               callbacks_.onCanvas(IC::withSize(inputs_.draft.canvas, w, h), true);
                                       },
                                       this);
    popup->popUp(sizeButton_);
    // Focusing and selecting the width once the popup is up lets the user type a new number over
    // the old one at once.
    popup->widthField()->setFocus();
    popup->widthField()->selectAll();
}

// --- Transform tab -----------------------------------------------------------------

QWidget* TimelineInspector::buildTransformPage() {
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    // Wrapping the controls in one section lets refreshTransform disable them all with a single
    // call. Many widgets below are created with page as parent, but adding them to this section's
    // layout moves them under the section, so they are covered too.
    transformSection_ = new QWidget(page);
    outer->addWidget(transformSection_);
    auto* column = new QVBoxLayout(transformSection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = rowLayout();
    scaling_ = segmented({QStringLiteral("Fit"), QStringLiteral("Fill")}, QStringLiteral("Scaling"), page);
    connect(scaling_, &Segmented::picked, this,
            [this](int index) { sendMotion(IM::withFill(inputs_.target, index == 1), true); });
    blend_ = new QComboBox(page);
    blend_->setToolTip(QStringLiteral("Blend mode"));
    blend_->setAccessibleName(QStringLiteral("Blend mode"));
    for (LayerBlend blend : allLayerBlends()) blend_->addItem(q(rawValue(blend)));
    // activated fires only when the user chooses an entry. The setCurrentIndex call in
    // refreshTransform therefore does not send an edit back. The index is a position in
    // allLayerBlends(), the same list that filled the box.
    connect(blend_, &QComboBox::activated, this, [this](int index) {
        sendMotion(IM::withBlend(inputs_.target, allLayerBlends().at(std::size_t(index))), true);
    });
    resetTransform_ = symbolButton(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Reset transform"), page);
    resetTransform_->setToolTip(QStringLiteral("Reset transform and animation"));
    connect(resetTransform_, &QPushButton::clicked, this, &TimelineInspector::resetTransform);
    header->addWidget(scaling_);
    header->addWidget(blend_, 1);
    header->addWidget(resetTransform_);
    column->addLayout(header);

    auto* navigation = rowLayout();
    previousKey_ = symbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous keyframe"), page);
    nextKey_ = symbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next keyframe"), page);
    keyButton_ = new QPushButton(page);
    keyButton_->setFlat(true);
    keyButton_->setToolTip(QStringLiteral("Keyframe position, size, rotation and opacity"));
    connect(previousKey_, &QPushButton::clicked, this, [this] {
        // The neighbouring key is looked up at the click from the current target, and without one
        // nothing happens. A key's own time is turned into a timeline time before seeking, since
        // onSeek moves the playhead of the whole timeline.
        if (const auto key = KeyframeNavigation::of(inputs_.target).previous)
            if (callbacks_.onSeek) callbacks_.onSeek(IM::keyTimelineTime(inputs_.target, *key));
    });
    connect(nextKey_, &QPushButton::clicked, this, [this] {
        if (const auto key = KeyframeNavigation::of(inputs_.target).next)
            if (callbacks_.onSeek) callbacks_.onSeek(IM::keyTimelineTime(inputs_.target, *key));
    });
    connect(keyButton_, &QPushButton::clicked, this, [this] { sendMotion(IM::toggleKey(inputs_.target), true); });
    motionButton_ = menuButton(QStringLiteral("Motion"), page);
    motionButton_->setText(QStringLiteral("Motion"));
    motionMenu_ = new QMenu(motionButton_);
    motionButton_->setMenu(motionMenu_);
    navigation->addWidget(previousKey_);
    navigation->addWidget(keyButton_);
    navigation->addWidget(nextKey_);
    navigation->addStretch(1);
    navigation->addWidget(motionButton_);
    column->addLayout(navigation);

    timingRow_ = new QWidget(page);
    auto* timing = rowLayout();
    timingRow_->setLayout(timing);
    range_ = secondaryNote(QString(), timingRow_, false);
    timing_ = segmented({QStringLiteral("Smooth"), QStringLiteral("Linear")}, QStringLiteral("Timing"), timingRow_);
    connect(timing_, &Segmented::picked, this,
            [this](int index) { sendMotion(IM::withTiming(inputs_.target, index == 0), true); });
    timing->addWidget(range_);
    timing->addStretch(1);
    timing->addWidget(timing_);
    column->addWidget(timingRow_);
    hint_ = secondaryNote(QStringLiteral("Moving the playhead and changing a value adds a keyframe."), page);
    hint_->setFont(textFont(TextStyle::caption));
    column->addWidget(hint_);
    column->addWidget(divider(page));

    // The sliders are created once, from the rows of the first target, and refreshTransform later
    // matches rows to sliders by position. transformRows must therefore give the same rows in the
    // same order for every target. The field and divisor are captured here and not refreshed, so
    // they must not vary between targets either.
    for (const auto& row : IP::transformRows(inputs_.target)) {
        const PoseField field = row.field;
        const double divisor = row.divisor;
        auto* slider = new CanvasSlider(row.row, [this, field, divisor](double value, bool newStep) {
            sendMotion(IM::setPoseValue(inputs_.target, field, value, divisor), newStep);
        }, page);
        poseSliders_.push_back(slider);
        column->addWidget(slider);
    }
    outer->addStretch(1);
    return page;
}

void TimelineInspector::resetTransform() {
    if (IP::resetAsks(inputs_.target)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset this transform and remove its keyframes?"),
                        QStringLiteral("Reset this transform and remove its keyframes?"), QMessageBox::Cancel, this);
        QPushButton* reset = box.addButton(QStringLiteral("Reset transform"), QMessageBox::DestructiveRole);
        box.exec();
        // Cancel, Escape and closing the box all end up here, since only a click on the
        // destructive button counts as consent.
        if (box.clickedButton() != reset) return;
    }
    // The target is read after the dialog has closed, so a change that arrived through update()
    // while it was open is taken into account.
    sendMotion(IM::resetMotion(inputs_.target), true);
}

void TimelineInspector::refreshTransform() {
    const TimelineTarget& target = inputs_.target;
    transformSection_->setEnabled(!IP::inactive(target, inputs_.playhead));
    scaling_->setCurrent(target.motion.fill ? 1 : 0);
    const auto& blends = allLayerBlends();
    blend_->setCurrentIndex(int(std::find(blends.begin(), blends.end(), target.motion.blend) - blends.begin()));

    const auto nav = KeyframeNavigation::of(target);
    previousKey_->setEnabled(nav.previous.has_value());
    nextKey_->setEnabled(nav.next.has_value());
    keyButton_->setText(q(nav.toggleTitle()));
    keyButton_->setIcon(symbolIcon(nav.atPlayhead ? QStringLiteral("diamond.fill") : QStringLiteral("diamond")));
    keyButton_->setEnabled(nav.canToggle);
    motionMenu_->clear();
    // The menu has two forms. A target with keys is offered only their removal, so a preset cannot
    // be applied on top of existing keys; a target without keys gets the presets, greyed out when
    // navigation says they are unavailable.
    if (nav.hasKeys) {
        connect(motionMenu_->addAction(QStringLiteral("Remove all keys and hold this frame")), &QAction::triggered, this,
                [this] { sendMotion(IM::holdFrame(inputs_.target), true); });
    } else {
        for (std::string_view name : IM::motionPresets()) {
            QAction* action = motionMenu_->addAction(q(name));
            action->setEnabled(nav.presetsEnabled);
            // Capturing name copies a pointer and a length, not the characters. The text behind
            // motionPresets() has to outlive the menu entries, as string literals do.
            connect(action, &QAction::triggered, this,
                    [this, name] { sendMotion(IM::applyPreset(inputs_.target, name), true); });
        }
    }
    // Timing and the keyframe hint mean nothing without keys, so both are shown only when the
    // target has some.
    timingRow_->setVisible(nav.hasKeys);
    hint_->setVisible(nav.hasKeys);
    range_->setText(q(nav.rangeText()));
    timing_->setCurrent(target.motion.smooth ? 0 : 1);
    const auto rows = IP::transformRows(target);
    // The slider index is not checked, so a target that gave more rows than the page was built
    // with would read past the end of poseSliders_.
    for (std::size_t i = 0; i < rows.size(); ++i) poseSliders_[i]->setRow(rows[i].row);
}

// --- Crop tab ----------------------------------------------------------------------

QWidget* TimelineInspector::buildCropPage() {
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    // As on the Transform page, this section exists so that the controls can be disabled together.
    cropSection_ = new QWidget(page);
    outer->addWidget(cropSection_);
    auto* column = new QVBoxLayout(cropSection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* aspectRow = rowLayout();
    aspectRow->addWidget(new QLabel(QStringLiteral("Aspect"), page));
    aspectPicker_ = new QComboBox(page);
    aspectPicker_->setAccessibleName(QStringLiteral("Aspect"));
    for (const auto& item : IP::aspectItems()) aspectPicker_->addItem(q(item.title));
    connect(aspectPicker_, &QComboBox::activated, this, [this](int index) {
        // The position in the box maps back to aspectItems(), so that list must keep its order
        // between filling the box and this lookup.
        const double aspect = IP::aspectItems().at(std::size_t(index)).aspect;
        sendMotion(IM::setCropValue(inputs_.target, CropField::aspect, aspect), true);
    });
    aspectRow->addWidget(aspectPicker_, 1);
    column->addLayout(aspectRow);
    for (const auto& row : IP::cropRows(inputs_.target)) {
        const CropField field = row.field;
        // Crop sliders show percent while the stored values are fractions: a slider at 25 sends
        // 0.25. As with the pose sliders, refreshCrop pairs rows and sliders by position, so
        // cropRows must not change its count or order with the target.
        auto* slider = new CanvasSlider(row.row, [this, field](double value, bool newStep) {
            sendMotion(IM::setCropValue(inputs_.target, field, value / 100), newStep);
        }, page);
        cropSliders_.push_back(slider);
        column->addWidget(slider);
    }
    column->addWidget(secondaryNote(q(IP::kCropNote), page));
    resetCrop_ = linkButton(QStringLiteral("Reset crop"), page);
    connect(resetCrop_, &QPushButton::clicked, this, [this] { sendMotion(IM::withoutCrop(inputs_.target), true); });
    column->addWidget(resetCrop_);
    outer->addStretch(1);
    return page;
}

void TimelineInspector::refreshCrop() {
    const TimelineTarget& target = inputs_.target;
    cropSection_->setEnabled(!IP::inactive(target, inputs_.playhead));
    // A target without a crop is looked up as aspect 0. The comparison is exact, and if no item
    // matches, index stays -1 and the picker shows no choice; should two items share a value, the
    // later one is selected.
    const double aspect = target.motion.crop ? target.motion.crop->aspect : 0;
    const auto& items = IP::aspectItems();
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].aspect == aspect) index = int(i);
    aspectPicker_->setCurrentIndex(index);
    const auto rows = IP::cropRows(target);
    for (std::size_t i = 0; i < rows.size(); ++i) cropSliders_[i]->setRow(rows[i].row);
    resetCrop_->setEnabled(target.motion.crop.has_value());
}

// Fills every page, not just the visible one, so a tab switch never reveals old values. It runs at
// the end of construction, on update() and after tab changes made in the panel, and it reads
// inputs_ without altering it.
void TimelineInspector::refresh() {
    tabs_->setCurrent(int(inputs_.tab));
    pages_->setCurrentIndex(int(inputs_.tab));
    refreshHeader();
    refreshLayerControls();
    refreshCanvas();
    refreshTransform();
    refreshCrop();
}

}  // namespace kelmo
