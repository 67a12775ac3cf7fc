/*
 * Builds the widgets that stand beside the LUT grid, together with the small buttons they share. A
 * click or a drag writes to the LocalLUTBrowser and does not update the other controls; what the
 * widgets show is set by their refresh methods, which read the browser's state afresh. A refresh
 * is therefore needed after each change that matters to a widget, and it must not write back as if
 * the user had acted. The large preview also remembers the addresses of the two pictures it last
 * showed, and drives a LUTWaiting whose signal leads back into its refresh.
 */
#include "luts/views/LUTDetailViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/PictureImage.h"
#include "ui/Spinner.h"
#include "assist/views/GradeWipe.h"
#include "luts/views/LUTBrowserRules.h"
#include "luts/views/LUTWaiting.h"
#include "luts/views/LocalLUTBrowser.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
const QColor kStarYellow(255, 204, 0);

// The tooltip and the accessible name are kept apart because the tooltip may end in a shortcut, as
// in "Previous LUT  ←", while the accessible name stays plain.
void setTexts(QWidget* widget, const QString& help, const QString& label) {
    widget->setToolTip(help);
    widget->setAccessibleName(label);
}
}  // namespace

// Both text and symbol may be empty: without text the icon stands alone, and without a symbol no
// icon is set. The parent owns the button.
QToolButton* barButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    if (!symbol.isEmpty()) button->setIcon(symbolIcon(symbol));
    button->setIconSize({14, 14});
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // A click leaves the keyboard focus where it was, for example in the search field, so the
    // handlers below that want the field left call setSearchFocused(false) themselves.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(24);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: rgba(255,255,255,0.10); border: 1px solid rgba(255,255,255,0.14);"
        " border-radius: 6px; padding: 2px 8px; }"
        "QToolButton:hover { background: rgba(255,255,255,0.16); }"
        "QToolButton:checked { background: rgba(42,191,255,0.35); border-color: rgba(42,191,255,0.8); }"
        "QToolButton:disabled { color: rgba(255,255,255,0.35); background: rgba(255,255,255,0.05); }"));
    return button;
}

void showSymbol(QToolButton* button, const QString& symbol, const QColor& color) {
    // The key joins the symbol and its colour with alpha, as in star@#ffffffff, and is kept on the
    // button as a dynamic property. A button fresh from barButton has no such property, so the
    // first call draws even the symbol it was made with. An icon set by other means would leave
    // the key stale, and a later call could then skip a redraw that is needed.
    const QString key = symbol + QLatin1Char('@') + color.name(QColor::HexArgb);
    if (button->property("kelmoSymbol").toString() == key) return;
    button->setProperty("kelmoSymbol", key);
    button->setIcon(symbolIcon(symbol, color));
}

// --- The previous/next bar -------------------------------------------------------------------

LUTNavigationBar::LUTNavigationBar(LocalLUTBrowser& browser, QWidget* parent) : QWidget(parent), browser_(browser) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    previous = barButton({}, QStringLiteral("chevron.left"), this);
    setTexts(previous, QStringLiteral("Previous LUT  ←"), QStringLiteral("Previous LUT"));
    counter = new QLabel(this);
    QFont digits = textFont(TextStyle::caption);
    counter->setFont(digits);
    counter->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name(QColor::HexArgb)));
    next = barButton({}, QStringLiteral("chevron.right"), this);
    setTexts(next, QStringLiteral("Next LUT  →"), QStringLiteral("Next LUT"));
    title = new ElidedLabel(Qt::ElideMiddle, this);
    title->setFont(textFont(TextStyle::headline));
    star = barButton({}, QStringLiteral("star"), this);
    compare = barButton(QStringLiteral("Compare"), QStringLiteral("rectangle.split.2x1"), this);
    compare->setCheckable(true);
    compare->setToolTip(QStringLiteral("Drag the divider to compare with the current grade"));
    expand = barButton(QStringLiteral("Expand"), QStringLiteral("arrow.up.left.and.arrow.down.right"), this);
    expand->setToolTip(QStringLiteral("Toggle large preview  Space"));
    for (QWidget* w : {static_cast<QWidget*>(previous), static_cast<QWidget*>(counter), static_cast<QWidget*>(next)})
        row->addWidget(w);
    row->addWidget(title, 1);
    row->addWidget(star);
    row->addWidget(compare);
    row->addWidget(expand);

    // The list and the selection are read at the click and not captured earlier, so the step
    // starts from the browser's present state. An empty result from stepSelection leaves the
    // selection as it is.
    connect(previous, &QToolButton::clicked, this, [this] {
        if (auto to = stepSelection(browser_.visibleOptions(), browser_.selection(), -1)) browser_.setSelection(to);
    });
    connect(next, &QToolButton::clicked, this, [this] {
        if (auto to = stepSelection(browser_.visibleOptions(), browser_.selection(), +1)) browser_.setSelection(to);
    });
    connect(star, &QToolButton::clicked, this, [this] {
        if (!browser_.selection()) return;
        // An option without an entry in the library is saved as a favourite. One with an entry has
        // its flag turned over: saved but not favourite becomes favourite, and a favourite is
        // saved again with the flag off.
        const auto entry = browser_.savedEntry(*browser_.selection());
        browser_.save(*browser_.selection(), entry ? !entry->favorite : true);
    });
    // clicked is emitted for a press of the button but not for setChecked, so refresh can set the
    // checked state from the browser without calling setComparing again.
    connect(compare, &QToolButton::clicked, this, [this](bool on) { browser_.setComparing(on); });
    connect(expand, &QToolButton::clicked, this, [this] {
        browser_.setSearchFocused(false);
        browser_.setExpanded(!browser_.expanded());
    });
}

void LUTNavigationBar::refresh(const std::vector<LUTOption>& options) {
    // The position and the count must come from the same list, or the counter and the two arrows
    // would disagree; hence the list is passed in and not fetched here.
    const int position = selectionPosition(options, browser_.selection());
    const auto& selection = browser_.selection();
    previous->setEnabled(!previousDisabled(position));
    next->setEnabled(!nextDisabled(position, options.size()));
    counter->setText(q(navigationCounter(position, options.size())));
    title->setText(browser_.expanded() && selection ? q(selection->name) : QString());
    title->setVisible(browser_.expanded());
    star->setVisible(selection.has_value());
    if (selection) {
        const auto entry = browser_.savedEntry(*selection);
        const bool favorite = entry && entry->favorite;
        showSymbol(star, favorite ? QStringLiteral("star.fill") : QStringLiteral("star"), favorite ? kStarYellow : QColor(Qt::white));
        setTexts(star, favorite ? QStringLiteral("Remove from Favorites  F") : QStringLiteral("Save to Favorites  F"),
                 favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
        // A save under way, a loaded catalog and the option's file decide this together. The stars
        // on the tiles ask the same rule with the same three values, so both dim alike.
        star->setEnabled(!starDisabled(browser_.saving(), browser_.catalog().has_value(), browser_.hasFile(*selection)));
    }
    compare->setChecked(browser_.comparing());
    compare->setEnabled(selection.has_value());
    expand->setText(browser_.expanded() ? QStringLiteral("Show grid") : QStringLiteral("Expand"));
    showSymbol(expand,
               browser_.expanded() ? QStringLiteral("square.grid.2x2") : QStringLiteral("arrow.up.left.and.arrow.down.right"),
               Qt::white);
    // While expanded the button works even with no selection; otherwise losing the selection in
    // the large view would leave it unable to bring the grid back.
    expand->setEnabled(selection.has_value() || browser_.expanded());
}

// --- The strength row ---------------------------------------------------------------------------

LUTStrengthRow::LUTStrengthRow(LocalLUTBrowser& browser, QWidget* parent) : QWidget(parent), browser_(browser) {
    // The slider for a look and the note for a camera input are both built once and share this
    // layout, and refresh shows exactly one of them. The minimum height holds for either.
    setMinimumHeight(28);
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    lookRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(lookRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Strength"), lookRow_);
    title->setFont(textFont(TextStyle::body, QFont::Medium));
    slider = new QSlider(Qt::Horizontal, lookRow_);
    // Whole percents: 0 to 100 on the slider stands for a strength of 0.0 to 1.0.
    slider->setRange(0, 100);
    slider->setAccessibleName(QStringLiteral("Look strength"));
    slider->setFocusPolicy(Qt::NoFocus);
    QPalette tint = slider->palette();
    tint.setColor(QPalette::Highlight, deepAccentColor());
    slider->setPalette(tint);
    percent = new QLabel(lookRow_);
    QFont digits = textFont(TextStyle::body);
    percent->setFont(digits);
    // The fixed width keeps the slider from changing its length when the number gains or loses a
    // digit.
    percent->setFixedWidth(42);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    reset = barButton({}, QStringLiteral("arrow.counterclockwise"), lookRow_);
    setTexts(reset, QStringLiteral("Reset to 100%"), QStringLiteral("Reset strength"));
    row->addWidget(title);
    row->addWidget(slider, 1);
    row->addWidget(percent);
    row->addWidget(reset);

    cameraRow_ = new QWidget(this);
    auto* camera = new QHBoxLayout(cameraRow_);
    camera->setContentsMargins(0, 0, 0, 0);
    camera->setSpacing(6);
    auto* icon = new QLabel(cameraRow_);
    icon->setPixmap(symbolPixmap(QStringLiteral("camera.aperture"), {14, 14}, secondaryText(), devicePixelRatioF()));
    cameraNote = new QLabel(QStringLiteral("Camera inputs replace the current conversion at full strength."), cameraRow_);
    cameraNote->setWordWrap(true);
    cameraNote->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name(QColor::HexArgb)));
    camera->addWidget(icon, 0, Qt::AlignVCenter);
    camera->addWidget(cameraNote, 1);
    stack->addWidget(lookRow_);
    stack->addWidget(cameraRow_);

    // Runs for each change of value, so a handle at 37 hands 0.37 to roundedStrength. A setValue
    // from code would run it as well, which is why refresh blocks the slider's signals.
    connect(slider, &QSlider::valueChanged, this,
            [this](int value) { browser_.setStrength(roundedStrength(value / 100.0)); });
    connect(reset, &QToolButton::clicked, this, [this] { browser_.setStrength(1.0); });
}

void LUTStrengthRow::refresh() {
    lookRow_->setVisible(!browser_.asInput());
    cameraRow_->setVisible(browser_.asInput());
    const double strength = browser_.strength();
    // Without the blocker, setValue would send the whole percent back through setStrength, and a
    // strength lying between two percents would be overwritten merely by being shown. The handle
    // still moves, since QSlider repaints without the signal.
    if (slider->value() != strengthPercent(strength)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(strengthPercent(strength));
    }
    slider->setAccessibleDescription(QString::number(strengthPercent(strength)) + QStringLiteral(" percent"));
    percent->setText(q(strengthLabel(strength)));
    reset->setEnabled(!resetStrengthDisabled(strength));
}

// --- The large preview --------------------------------------------------------------------------

LUTLargePreview::LUTLargePreview(LocalLUTBrowser& browser, LUTWaiting& waiting, QWidget* parent)
    : QWidget(parent), browser_(browser), waiting_(waiting) {
    // The four children have no layout: place positions them by hand, after a resize and at the
    // end of every refresh.
    setMinimumSize(200, 120);
    wipe = new GradeWipe(this);
    wipe->setBeforeLabel(QStringLiteral("Current"));
    wipe->setPosition(0.45);
    wipe->setMode(GradeViewMode::after);
    // A transparent button lying over the picture turns a click on it into the same toggle as the
    // bar's expand button.
    expandOverlay = new QToolButton(this);
    expandOverlay->setAutoRaise(true);
    expandOverlay->setCursor(Qt::PointingHandCursor);
    expandOverlay->setFocusPolicy(Qt::NoFocus);
    expandOverlay->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    errorBox = new QLabel(this);
    errorBox->setWordWrap(true);
    errorBox->setAlignment(Qt::AlignCenter);
    errorBox->setMargin(14);
    errorBox->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(40,40,44,0.86); border-radius: 12px; color: white; }"));
    spinner = new Spinner(32, this);
    connect(expandOverlay, &QToolButton::clicked, this, [this] {
        browser_.setSearchFocused(false);
        browser_.setExpanded(!browser_.expanded());
    });
    // The spinner depends on waiting_.visible(), so a change there needs a refresh even when the
    // browser has not changed. As refresh itself calls begin and end on this object, it may be
    // entered again from within and has to bear that.
    connect(&waiting_, &LUTWaiting::visibleChanged, this, [this] { refresh(); });
}

void LUTLargePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LUTLargePreview::place() {
    // The wipe is sized first, because the picture's rectangle is read from its layout just after.
    wipe->setGeometry(rect());
    const auto layout = wipe->layout();
    const QRect picture(int(layout.picture.x), int(layout.picture.y), int(layout.picture.width),
                        int(layout.picture.height));
    // With no picture the overlay takes the whole preview, so that it is not left with an empty
    // area.
    expandOverlay->setGeometry(picture.isEmpty() ? rect() : picture);
    // The box leaves 16 points free on each side and stops at 420: a preview 300 wide gives 268,
    // one 600 wide gives 420. The width is fixed before adjustSize so that the height fits the
    // wrapped text, and the box can be centred only after that.
    const int boxWidth = std::min(width() - 32, 420);
    errorBox->setFixedWidth(std::max(120, boxWidth));
    errorBox->adjustSize();
    errorBox->move((width() - errorBox->width()) / 2, (height() - errorBox->height()) / 2);
    spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
}

void LUTLargePreview::refresh() {
    // The steps below end with place, because the picture's rectangle and the length of the error
    // text both bear on the geometry.
    const auto current = browser_.currentRequest();
    const auto& detail = browser_.detail();
    const std::optional<LUTRequest> shown = detail ? std::optional(detail->request) : std::nullopt;
    // The wipe is given its pictures only when they change, so that a refresh for
    // anything else does not repaint it. The wipe's images hold the pixels they show,
    // so an address in view cannot be reused by a newer picture.
    const Picture* before = browser_.previews() ? &browser_.previews()->before() : nullptr;
    // The detail held may still belong to an earlier request, which keeps the old picture in view
    // while the next is prepared. Without a current request no picture is shown, even if a detail
    // remains.
    const Picture* after = current && detail ? &detail->result.image : nullptr;
    const auto pixels = [](const Picture* picture) -> const void* { return picture ? picture->data() : nullptr; };
    if (pixels(before) != shownBefore_ || pixels(after) != shownAfter_) {
        shownBefore_ = pixels(before);
        shownAfter_ = pixels(after);
        wipe->setPictures(before ? pictureImage(*before) : QImage(), after ? pictureImage(*after) : QImage());
    }
    wipe->setMode(browser_.comparing() ? GradeViewMode::split : GradeViewMode::after);

    // While comparing, the overlay is hidden so that the drag reaches the divider of the wipe
    // beneath it.
    expandOverlay->setVisible(!browser_.comparing() && current.has_value());
    expandOverlay->setAccessibleName(browser_.expanded() ? QStringLiteral("Show LUT grid")
                                                         : QStringLiteral("Expand LUT preview"));
    expandOverlay->setToolTip(browser_.expanded() ? QStringLiteral("Show grid  Space")
                                                  : QStringLiteral("Expand preview  Space"));
    const auto& error = browser_.detailError();
    errorBox->setVisible(error.has_value());
    if (error) errorBox->setText(q(*error));
    // Waiting only for another LUT or role; a new strength keeps the picture in view.
    if (!error && current && !detailIsCurrent(shown, current)) {
        // Further refreshes during a visible wait do not start it again.
        if (!waiting_.visible()) waiting_.begin();
    } else {
        // Reached with an error, with no current request and with a detail that fits the request,
        // so none of these leaves the spinner turning.
        waiting_.end();
    }
    spinner->setVisible(!error && waiting_.visible());
    place();
    // Siblings overlap in stacking order; raising these two keeps them above the picture and the
    // overlay.
    errorBox->raise();
    spinner->raise();
}

}  // namespace kelmo
