/*
 * Builds and paints the widgets of a grading sheet, which keep no grading logic of their own. Data
 * comes in through each widget's show or set method, which updates child labels, pictures and
 * visibility in place, so repeated calls with fresh state are expected. Those show overloads fill
 * a widget with content and do not make it appear on screen. User actions leave through optional
 * std::function callbacks or the button's own clicked signal. The summary drives its adjustments
 * popover from a flag its owner passes in, and reports closing back so the owner can update that
 * flag.
 */
#include "assist/views/GradeSheetParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "assist/VisualGradeSheet.h"
#include "assist/views/GradeWipe.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

// HexArgb writes the alpha channel too (#AARRGGBB), so a translucent color stays translucent in
// the style sheet.
QString colorStyle(const QColor& color) { return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)); }

QColor orange() { return QColor(255, 159, 10); }

}  // namespace

// --- SymbolLabel ------------------------------------------------------------------------

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    icon_ = new QLabel(this);
    icon_->setFixedSize(side_, side_);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    text_ = new QLabel(this);
    // Plain text keeps characters such as < and & literal; otherwise QLabel could take the text
    // for markup.
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(text_, 1);
    set(symbol, text, secondaryText());
}

// An empty symbol hides the icon, and the text then takes its place in the row. An invalid
// symbolColor, which is the default argument, means the icon uses the text's color. The pixmap is
// made for the device pixel ratio at the time of the call.
void SymbolLabel::set(const QString& symbol, const QString& text, const QColor& color, const QColor& symbolColor) {
    icon_->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        icon_->setPixmap(symbolPixmap(symbol, {side_, side_}, symbolColor.isValid() ? symbolColor : color,
                                      devicePixelRatioF()));
    text_->setText(text);
    text_->setStyleSheet(colorStyle(color));
}

void SymbolLabel::setWrap(bool on) {
    text_->setWordWrap(on);
    // A wrapped text keeps its symbol beside the first line.
    layout()->setAlignment(icon_, on ? Qt::AlignTop : Qt::AlignVCenter);
}

QString SymbolLabel::text() const { return text_->text(); }

// --- GradePreviewBox --------------------------------------------------------------------

GradePreviewBox::GradePreviewBox(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 150);
    wipe_ = new GradeWipe(this);
    wipe_->setBeforeLabel(QStringLiteral("A"));
    capsule_ = new QWidget(this);
    capsule_->setObjectName(QStringLiteral("busyCapsule"));
    capsule_->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the object name so that the border and rounding stay on the capsule and
    // do not spread to the spinner and label inside it.
    capsule_->setStyleSheet(QStringLiteral("#busyCapsule { background: rgba(40,42,48,0.88); border-radius: 17px;"
                                           " border: 1px solid rgba(255,255,255,0.14); }"));
    auto* row = new QHBoxLayout(capsule_);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(8);
    row->addWidget(new Spinner(14, capsule_));
    capsuleText_ = new QLabel(capsule_);
    capsuleText_->setFont(textFont(TextStyle::callout));
    capsuleText_->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(capsuleText_);
    capsule_->hide();
}

// Both pictures are compared by cacheKey, which copies of a QImage share, so a refresh with the
// same images does not set them again on the wipe. With a null before picture the wipe is hidden
// and keeps its old pictures. The busy text is set ahead of place(), which sizes the capsule from
// it.
void GradePreviewBox::show(const QImage& before, const QImage& after, const QString& busy) {
    wipe_->setVisible(!before.isNull());
    if (!before.isNull() && (before.cacheKey() != wipe_->before().cacheKey() || after.cacheKey() != wipe_->after().cacheKey()))
        wipe_->setPictures(before, after);
    capsuleText_->setText(busy);
    capsule_->setVisible(!busy.isEmpty());
    place();
}

// isVisible() also needs the parents to be on screen, so this is empty while the box itself is
// hidden. capsuleShown() reads just the capsule's own hidden flag and can be true at that time.
QString GradePreviewBox::busyText() const { return capsule_->isVisible() ? capsuleText_->text() : QString(); }
bool GradePreviewBox::capsuleShown() const { return !capsule_->isHidden(); }

void GradePreviewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 13, 13);
    painter.fillPath(shape, QColor(0, 0, 0, 117));
}

void GradePreviewBox::resizeEvent(QResizeEvent*) { place(); }

// Runs on resize and after a text change, since either moves the capsule. It is centered at its
// size hint: in a box 400 wide, a capsule of 120 starts at x = (400 - 120) / 2 = 140. Raising it
// keeps it above the wipe, which fills the whole box.
void GradePreviewBox::place() {
    wipe_->setGeometry(rect());
    capsule_->adjustSize();
    const QSize size = capsule_->sizeHint();
    capsule_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    capsule_->raise();
}

// --- PresetCard -------------------------------------------------------------------------

PresetCard::PresetCard(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    // The title is kept as the button's text, and paintEvent draws it from there.
    setText(title);
    setAccessibleName(title);
    setFixedHeight(60);
    // Lets a row of cards shrink well below the 135 of the size hint when the sheet is narrow.
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PresetCard::show(const QImage& thumbnail, bool selected) {
    // Repainting is skipped when neither the image nor the selection changed; equal cache keys
    // mean the same image data.
    if (thumbnail.cacheKey() == thumbnail_.cacheKey() && selected == selected_) return;
    thumbnail_ = thumbnail;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    update();
}

// Paints from back to front inside a rounded clip: base tint, thumbnail, shade, title, check mark.
// The border comes last, after the clip is gone.
void PresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 11, 11);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(bounds, QColor(255, 255, 255, 17));
    if (!thumbnail_.isNull()) {
        // Fills the card keeping the picture's aspect ratio (the overflow is clipped).
        const QSizeF scaled = QSizeF(thumbnail_.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        // The offset centers the overflow and can be negative. A 300x200 thumbnail on a 135x60
        // card scales to 135x90, so it starts at y = (60 - 90) / 2 = -15 and loses 15 at the top
        // and bottom.
        const QRectF target((bounds.width() - scaled.width()) / 2, (bounds.height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, thumbnail_);
    }
    // Darkens toward the bottom edge, where the white title sits, so that it stays readable on a
    // bright thumbnail.
    QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 209));
    painter.fillRect(bounds, shade);
    painter.setPen(Qt::white);
    painter.setFont(textFont(TextStyle::callout, QFont::DemiBold));
    painter.drawText(bounds.adjusted(9, 0, -9, -7), Qt::AlignLeft | Qt::AlignBottom, text());
    if (selected_) {
        // A 16 by 16 square, 6 in from the top and right edges: on a card 135 wide it starts at x
        // = 135 - 6 - 16 = 113.
        const QRectF check(bounds.right() - 6 - 16, bounds.top() + 6, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The black disc is 2 smaller on each side than the symbol, so it backs the symbol without
        // showing around it.
        painter.drawEllipse(check.adjusted(2, 2, -2, -2));
        painter.drawPixmap(check.topLeft(), symbolPixmap(QStringLiteral("checkmark.circle.fill"), {16, 16}, accentColor(),
                                                         devicePixelRatioF()));
    }
    // Drops the clip, which would otherwise cut into the smoothed outer edge of the border.
    painter.restore();
    const qreal line = selected_ ? 2 : 1;
    painter.setPen(QPen(selected_ ? accentColor() : QColor(255, 255, 255, 41), line));
    painter.setBrush(Qt::NoBrush);
    // A pen is centered on its path, so the path moves in by half the line width and its radius
    // shrinks equally. The selected border of 2 gives an inset of 1 and a radius of 10, which puts
    // its outer edge on the card's radius of 11.
    painter.drawRoundedRect(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2), 11 - line / 2, 11 - line / 2);
}

// --- AdjustmentsPopover -----------------------------------------------------------------

AdjustmentsPopover::AdjustmentsPopover(QWidget* parent) : Popover(parent) {
    setObjectName(QStringLiteral("adjustments"));
    setMaximumWidth(310);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(17, 17, 17, 17);
    column_->setSpacing(9);
}

// Rebuilds the labels from scratch, which also works while the popover is open. Deleting a label
// takes it out of the layout, and clearing the list drops the dangling pointers. The heading goes
// in first, so texts() starts with it. Putting the popover on screen is left to popUp().
void AdjustmentsPopover::show(const QString& letter, const std::vector<std::string>& lines) {
    for (QLabel* label : labels_) delete label;
    labels_.clear();
    auto* heading = new QLabel(QStringLiteral("Changes from Version ") + letter, this);
    heading->setFont(textFont(TextStyle::headline));
    labels_.push_back(heading);
    for (const auto& line : lines) labels_.push_back(new QLabel(QString::fromStdString(line), this));
    for (QLabel* label : labels_) column_->addWidget(label);
    adjustSize();
}

QStringList AdjustmentsPopover::texts() const {
    QStringList texts;
    for (QLabel* label : labels_) texts << label->text();
    return texts;
}

// Escape is accepted here so that it closes just the popover and does not travel on to the sheet
// behind it.
void AdjustmentsPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    Popover::keyPressEvent(event);
}

// Also reached when code hides the popover, as GradeSummary::show does, so onHidden must not
// assume that the user closed it.
void AdjustmentsPopover::hideEvent(QHideEvent* event) {
    Popover::hideEvent(event);
    if (onHidden) onHidden();
}

// --- GradeSummary -----------------------------------------------------------------------

GradeSummary::GradeSummary(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    warning_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), this);
    warning_->setWrap(true);
    warning_->label().setFont(textFont(TextStyle::callout));
    column->addWidget(warning_);

    details_ = new QWidget(this);
    auto* stack = new QVBoxLayout(details_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    source_ = new SymbolLabel(QStringLiteral("viewfinder"), QString(), details_);
    source_->label().setFont(systemFont(10, QFont::Medium));
    stack->addWidget(source_);
    note_ = new QLabel(details_);
    note_->setFont(systemFont(13, QFont::Medium));
    note_->setWordWrap(true);
    // Limits the note to two lines plus 2 spare: with a line spacing of 16 the cap is 34. Longer
    // notes are cut off.
    note_->setMaximumHeight(QFontMetrics(note_->font()).lineSpacing() * 2 + 2);
    stack->addWidget(note_);

    auto* button = new QPushButton(details_);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Show all adjustments"));
    button->setAccessibleName(QStringLiteral("Show grade adjustments"));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    // The button has no text of its own; its face is this row of labels, which lets the list be
    // elided while the count after it and the chevron keep their full width.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    lines_ = new ElidedLabel(Qt::ElideRight, button);
    lines_->setColor(accentColor());
    lines_->setFont(textFont(TextStyle::callout));
    row->addWidget(lines_, 1);
    more_ = new QLabel(button);
    more_->setFont(textFont(TextStyle::callout));
    more_->setStyleSheet(colorStyle(accentColor()));
    row->addWidget(more_);
    auto* chevron = new QLabel(button);
    chevron->setPixmap(symbolPixmap(QStringLiteral("chevron.right"), {9, 9}, accentColor(), devicePixelRatioF()));
    row->addWidget(chevron);
    // Without this the labels would be the mouse targets in place of the button beneath them.
    for (QWidget* child : {static_cast<QWidget*>(lines_), static_cast<QWidget*>(more_), static_cast<QWidget*>(chevron)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(20);
    button_ = button;
    connect(button, &QPushButton::clicked, this, [this] {
        if (onToggleAdjustments) onToggleAdjustments();
    });
    stack->addWidget(button);

    hint_ = new QLabel(details_);
    hint_->setFont(textFont(TextStyle::callout));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(colorStyle(secondaryText()));
    stack->addWidget(hint_);
    column->addWidget(details_);

    popover_ = new AdjustmentsPopover(this);
    // The callback is looked up when the popover hides, so the owner may set onPopoverClosed after
    // construction.
    popover_->onHidden = [this] {
        if (onPopoverClosed) onPopoverClosed();
    };
}

// Brings the area in line with the content in one pass. A warning hides the details whatever else
// is set, and without an analysis the details stay hidden too. The hint appears just when there
// are no adjustment lines to list.
void GradeSummary::show(const SummaryContent& c, bool popoverShown) {
    warning_->setVisible(!c.warning.isEmpty());
    if (!c.warning.isEmpty()) warning_->set(QStringLiteral("exclamationmark.triangle"), c.warning, orange());
    details_->setVisible(c.warning.isEmpty() && c.hasAnalysis);
    // The source line grows with the state: an analysis with visionResults alone reads "On-device
    // analysis", and a proposal made with the model adds " · On-device language model".
    QString source = c.visionResults ? QStringLiteral("On-device analysis") : QStringLiteral("Color analysis");
    if (c.hasProposal)
        source += QString::fromUtf8(" \xC2\xB7 ") +
                  (c.usedModel ? QStringLiteral("On-device language model") : QStringLiteral("Local prompts"));
    source_->set(c.visionResults ? QStringLiteral("viewfinder") : QStringLiteral("chart.bar"), source, secondaryText(),
                 accentColor());
    note_->setText(c.note);
    note_->setVisible(!c.note.isEmpty());
    const bool listed = !c.lines.empty();
    button_->setVisible(listed);
    const auto label = adjustmentsLabel(c.lines);
    lines_->setText(QString::fromStdString(label.lines));
    more_->setText(QString::fromStdString(label.more));
    more_->setVisible(!label.more.empty());
    hint_->setText(c.hint);
    hint_->setVisible(!listed && !c.hint.isEmpty());

    // The owner's flag is a wish. It is granted when there are lines and the button is really on
    // screen, so a warning, which hides the button's parent, also closes the popover.
    const bool wanted = popoverShown && listed && isVisible() && button_->isVisible();
    if (wanted) {
        // Filled before popUp() so that it opens at its final size; if already open, it is just
        // refreshed.
        popover_->show(c.versionLetter, c.lines);
        if (!popover_->isVisible()) popover_->popUp(button_);
    } else if (popover_->isVisible()) {
        // This runs onPopoverClosed from inside show(), so the owner's handler must cope with
        // being called during its own refresh.
        popover_->hide();
    }
}

QString GradeSummary::adjustmentText() const { return lines_->text(); }
QString GradeSummary::moreText() const { return more_->isHidden() ? QString() : more_->text(); }

}  // namespace kelmo
