/*
 * Shows the viewer's tool row: version buttons, still details, histogram, clipping toggle and
 * white balance picker. Data runs one way: viewerToolsInputs() gathers plain values from the
 * studio, viewerToolsState() turns them into a display state, and ViewerTools::refresh() copies
 * that state into the widgets. Clicks change the studio or its view, not the state, and the result
 * returns through refresh(). The small button classes paint themselves from their checked flag or
 * the state they were given.
 */
#include "viewer/views/ViewerTools.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "studio/Studio.h"
#include "viewer/views/HistogramView.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {

constexpr int kSymbol = 15;       // the symbols' drawn size
constexpr int kSymbolGap = 4;     // between the warning symbol and the figures
constexpr int kFigureGap = 6;     // between the two figures

// Components run from 0 to 1, so this is about 255, 138, 143 on the usual 0 to 255 scale.
QColor nearWhiteRed() { return QColor::fromRgbF(1, 0.54f, 0.56f); }

QFont figureFont() { return textFont(TextStyle::caption); }

// A row drawn on the regular glass in a capsule.
class GlassCapsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the height as radius rounds the ends fully. The version pair is 23 high plus
        // margins of 3 above and below, so 29 in all with a radius of 14.5.
        paintGlass(painter, QRectF(rect()), height() / 2.0);
    }
};

// The capsule's divider: a 13-point upright hairline in faint white.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedSize(1, 13); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 64)); }
};

// Centres the symbol in the box: in one of 23 by 24 it starts at 4 and 4.5. The device pixel ratio
// goes to the pixmap, while the position stays in logical units.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour, qreal dpr) {
    const QPixmap pixmap = symbolPixmap(name, QSize(kSymbol, kSymbol), colour, dpr);
    painter.drawPixmap(QPointF(box.x() + (box.width() - kSymbol) / 2, box.y() + (box.height() - kSymbol) / 2),
                       pixmap);
}

// Affects only what is painted after it, so it must be called before any drawing. Disabling a
// parent disables its children in Qt, so one setEnabled() on a capsule dims every button inside.
void dimWhenDisabled(QPainter& painter, const QWidget& widget) {
    if (!widget.isEnabled()) painter.setOpacity(0.45);
}

}  // namespace

// Reads the studio without changing it. Frame, source and analysis may each be missing; their
// fields then keep the defaults of ViewerToolsInputs, with hasCurrent and hasAnalysis telling
// absent from real values.
ViewerToolsInputs viewerToolsInputs(const Studio& studio) {
    ViewerToolsInputs in;
    const ViewState& view = studio.view();
    in.loading = studio.loading();
    in.playing = view.playing();
    in.showClipping = view.showClipping();
    in.picking = view.picking();
    if (auto frame = studio.currentFrame()) {
        in.hasCurrent = true;
        in.path = frame->url.path();
        in.versionB = frame->showsVersionB();
        in.hasAlternate = frame->alternate.has_value();
        in.crop = frame->grade.crop;
    }
    if (const auto& source = studio.source()) {
        in.sourceWidth = source->size.x;
        in.sourceHeight = source->size.y;
    }
    if (const auto& analysis = studio.analysis()) {
        in.hasAnalysis = true;
        in.nearBlack = analysis->nearBlack;
        in.nearWhite = analysis->nearWhite;
    }
    return in;
}

VersionButton::VersionButton(const QString& letter, QWidget* parent) : QAbstractButton(parent) {
    setText(letter);
    setCheckable(true);
    setFixedSize(30, 23);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Version ") + letter);
    QFont font = systemFont(12, QFont::DemiBold);
    setFont(font);
}

// The accent pill is drawn only when checked, and the letter turns black to stay readable on it.
void VersionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(painter, *this);
    const QRectF r(rect());
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    painter.setPen(isChecked() ? Qt::black : Qt::white);
    painter.drawText(r, Qt::AlignCenter, text());
}

ClippingToggle::ClippingToggle(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(figureFont());
    setAccessibleName(QStringLiteral("Clipping warnings"));
    setToolTip(QString::fromUtf8(kClippingHelp));
}

// Stores the whole state because size hints and painting both need it later. updateGeometry() is
// required since the hints depend on the figures' text; without it the layout would keep the old
// width.
void ClippingToggle::setState(const ViewerToolsState& state) {
    state_ = state;
    value_ = QString::fromStdString(state.clippingValue);
    setAccessibleDescription(value_);
    updateGeometry();
    update();
}

// Measures both figures with the gap between them but without the symbol. Figures of 60 and 62
// give 60 + 6 + 62 = 128.
int ClippingToggle::figuresWidth(bool words) const {
    const QFontMetrics m(font());
    const std::string& black = words ? state_.black : state_.blackArrow;
    const std::string& white = words ? state_.white : state_.whiteArrow;
    return m.horizontalAdvance(QString::fromStdString(black)) + kFigureGap +
           m.horizontalAdvance(QString::fromStdString(white));
}

// Takes the symbol and its gap off the current width, then tests the rest against the worded form.
// At a width of 147 that leaves 147 - 15 - 4 = 128 for the figures.
bool ClippingToggle::showsWords() const {
    return state_.figures && wordedFiguresFit(width() - kSymbol - kSymbolGap, figuresWidth(true));
}

// Prefers room for the words: a figures width of 128 gives 15 + 4 + 128 = 147. Without figures
// only the symbol's box is needed.
QSize ClippingToggle::sizeHint() const {
    if (!state_.figures) return {23, 24};
    return {std::max(23, kSymbol + kSymbolGap + figuresWidth(true)), 24};
}

// Counts the short arrow form, so the layout may squeeze the toggle below its preferred width and
// paintEvent() then switches from words to arrows.
QSize ClippingToggle::minimumSizeHint() const {
    if (!state_.figures) return {23, 24};
    return {std::max(23, kSymbol + kSymbolGap + figuresWidth(false)), 24};
}

void ClippingToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(painter, *this);
    // The colour follows the state and not a checked flag, as this button is not checkable.
    const QColor symbol = state_.clippingOn ? warningOrange() : QColor(Qt::white);
    const qreal dpr = devicePixelRatioF();
    if (!state_.figures) {
        paintSymbol(painter, QStringLiteral("exclamationmark.triangle"), QRectF(rect()), symbol, dpr);
        return;
    }
    paintSymbol(painter, QStringLiteral("exclamationmark.triangle"), QRectF(0, 0, kSymbol, height()), symbol, dpr);
    // Decided once per paint, so both figures use the same form.
    const bool words = showsWords();
    const QString black = QString::fromStdString(words ? state_.black : state_.blackArrow);
    const QString white = QString::fromStdString(words ? state_.white : state_.whiteArrow);
    const QFontMetrics m(font());
    QRectF r(kSymbol + kSymbolGap, 0, m.horizontalAdvance(black), height());
    painter.setPen(accentColor());
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, black);
    // QRectF::right() is exactly x plus width, so a first figure 60 wide starting at 19 ends at 79
    // and the second starts at 85.
    r = QRectF(r.right() + kFigureGap, 0, m.horizontalAdvance(white), height());
    painter.setPen(nearWhiteRed());
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, white);
}

PickerButton::PickerButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(23, 24);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("White balance picker"));
    setToolTip(QString::fromUtf8(kPickerHelp));
}

void PickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(painter, *this);
    paintSymbol(painter, QStringLiteral("eyedropper"), QRectF(rect()), isChecked() ? accentColor() : QColor(Qt::white),
                devicePixelRatioF());
}

// Builds the row from left to right, connects the buttons and the two change signals, then calls
// refresh() for the first values.
ViewerTools::ViewerTools(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    versions_ = new GlassCapsule(this);
    auto* pair = new QHBoxLayout(versions_);
    pair->setContentsMargins(3, 3, 3, 3);
    pair->setSpacing(2);
    versionA_ = new VersionButton(QStringLiteral("A"), versions_);
    versionB_ = new VersionButton(QStringLiteral("B"), versions_);
    pair->addWidget(versionA_);
    pair->addWidget(versionB_);
    row->addWidget(versions_, 0, Qt::AlignVCenter);

    still_ = new QWidget(this);
    auto* info = new QHBoxLayout(still_);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(6);
    size_ = new QLabel(still_);
    size_->setFont(tabularFigures(textFont(TextStyle::caption)));
    extension_ = new QLabel(still_);
    extension_->setFont(textFont(TextStyle::caption, QFont::Medium));
    for (QLabel* label : {size_, extension_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryText());
        label->setPalette(palette);
        info->addWidget(label);
    }
    row->addWidget(still_, 0, Qt::AlignVCenter);
    row->addSpacing(2);

    histogram_ = new HistogramView(this);
    row->addWidget(histogram_, 0, Qt::AlignVCenter);

    capsule_ = new GlassCapsule(this);
    capsule_->setFixedHeight(30);
    auto* tools = new QHBoxLayout(capsule_);
    tools->setContentsMargins(9, 0, 9, 0);
    tools->setSpacing(8);
    clipping_ = new ClippingToggle(capsule_);
    auto* divider = new Hairline(capsule_);
    picker_ = new PickerButton(capsule_);
    // This toggle and its capsule have the stretch, so they gain or lose width as the row is
    // resized while the fixed-size picker keeps its own.
    tools->addWidget(clipping_, 1, Qt::AlignVCenter);
    tools->addWidget(divider, 0, Qt::AlignVCenter);
    tools->addWidget(picker_, 0, Qt::AlignVCenter);
    row->addWidget(capsule_, 1, Qt::AlignVCenter);

    connect(versionA_, &QAbstractButton::clicked, this, [this] {
        studio_.selectVersion(false);
        // A checkable button flips its own check on a click, so clicking the version already shown
        // would uncheck it. refresh() sets both buttons from the state again.
        refresh();
    });
    connect(versionB_, &QAbstractButton::clicked, this, [this] {
        studio_.selectVersion(true);
        refresh();
    });
    // Needs no refresh() of its own, as showClipping is among the view properties that trigger one
    // below.
    connect(clipping_, &QAbstractButton::clicked, this, [this] {
        ViewState& view = studio_.view();
        view.setShowClipping(!view.showClipping());
    });
    connect(picker_, &QAbstractButton::clicked, this, [this] {
        ViewState& view = studio_.view();
        const bool on = !view.picking();
        view.setPicking(on);
        // Turning the picker on ends comparing; turning it off leaves comparing as it is.
        if (on) view.setComparing(false);
        refresh();
    });

    connect(&studio_, &Studio::changed, this, [this](Studio::Property p) {
        using P = Studio::Property;
        // Only properties that feed the tools cause a refresh. If viewerToolsInputs() starts to
        // read something else from the studio, its property belongs in this test.
        if (p == P::album || p == P::loading || p == P::source || p == P::analysis) refresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property p) {
        using P = ViewState::Property;
        // These are the three view values viewerToolsInputs() reads; the same rule applies to a
        // new one.
        if (p == P::playing || p == P::showClipping || p == P::picking) refresh();
    });
    refresh();
}

void ViewerTools::refresh() {
    state_ = viewerToolsState(viewerToolsInputs(studio_));
    versions_->setEnabled(state_.enabled);
    // Exactly one of the two is checked, because both follow the same flag.
    versionA_->setChecked(!state_.showsB);
    versionB_->setChecked(state_.showsB);
    versionA_->setToolTip(QString::fromStdString(state_.helpA));
    versionB_->setToolTip(QString::fromStdString(state_.helpB));

    still_->setVisible(state_.stillInfo);
    size_->setText(QString::fromStdString(state_.size));
    extension_->setText(QString::fromStdString(state_.extension));

    histogram_->setVisible(state_.histogram);
    // Without an analysis the histogram keeps its last values; whether it is visible is decided by
    // the state above.
    if (const auto& analysis = studio_.analysis()) histogram_->setValues(analysis->histogram);

    capsule_->setVisible(state_.capsule);
    capsule_->setEnabled(state_.enabled);
    // Passes the full state on, so the toggle measures and paints from the same values as the rest
    // of the row.
    clipping_->setState(state_);
    picker_->setChecked(state_.pickerOn);
}

}  // namespace kelmo
