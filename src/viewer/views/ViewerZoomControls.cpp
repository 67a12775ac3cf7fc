/*
 * Gathers the buttons, shortcuts and menu entries into one path: each calls run(), which checks
 * the command against the current inputs and passes the resulting zoom to the callback. The stored
 * inputs stay as they were until the owner answers with setInputs(), which calls refresh() to
 * bring titles, help, enabled states and colours up to date. A second command run before that
 * answer is therefore computed from the old zoom. The small button class draws either a symbol or
 * text, and the capsule behind all three is painted by the widget itself.
 */
#include "viewer/views/ViewerZoomControls.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {

// A borderless button of the capsule: a symbol or a short text, darker while pressed
// and at the shared disabled opacity.
class CapsuleButton : public QAbstractButton {
public:
    // The minimum size doubles as the base of sizeHint(). The button refuses focus so that a click
    // leaves the keyboard where it was.
    CapsuleButton(QString symbol, QSize size, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setMinimumSize(size);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    void setTextColour(const QColor& colour) {
        if (colour_ == colour) return;
        colour_ = colour;
        update();
    }
    QSize sizeHint() const override {
        QSize hint = minimumSize();
        // Leaves 6 pixels on each side of the text: in a button at least 45 wide, a 30-pixel text
        // asks for 42 and stays at 45, while a 40-pixel text widens it to 52.
        if (!text().isEmpty()) hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(text()) + 12));
        return hint;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(lensLook(isEnabled(), 0, true).opacity);
        QColor colour = colour_;
        if (isDown()) colour = colour.darker(125);
        if (!symbol_.isEmpty()) {
            const QSize side(14, 14);
            const QPixmap pixmap = symbolPixmap(symbol_, side, colour, devicePixelRatioF());
            // Rounds to whole units so that the symbol doesn't land between them: a 26 × 28 button
            // puts it at (6, 7), and a width of 27 gives 6.5, rounded to 7.
            const QPointF at(std::round((width() - side.width()) / 2.0), std::round((height() - side.height()) / 2.0));
            painter.drawPixmap(at, pixmap);
            // A symbol wins over text, so a title that refresh() sets on such a button is not
            // drawn, though it still counts in the size hint.
            return;
        }
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString symbol_;
    QColor colour_ = Qt::white;
};

}  // namespace

ViewerZoomControls::ViewerZoomControls(std::function<void(const ViewerZoom&)> zoom, QWidget* parent)
    : QWidget(parent), zoom_(std::move(zoom)) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(systemFont(11, QFont::DemiBold));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 0, 3, 0);
    row->setSpacing(0);
    out_ = new CapsuleButton(QStringLiteral("minus"), QSize(26, 28), this);
    auto* percentage = new CapsuleButton(QString(), QSize(45, 28), this);
    QFont digits = systemFont(12, QFont::Medium);
    digits.setStyleHint(QFont::SansSerif);
    // Digits of equal width keep the percentage from shifting as its figures change.
    percentage->setFont(tabularFigures(digits));
    percentage_ = percentage;
    in_ = new CapsuleButton(QStringLiteral("plus"), QSize(26, 28), this);
    for (QAbstractButton* b : {out_, percentage_, in_}) row->addWidget(b, 0, Qt::AlignVCenter);
    connect(out_, &QAbstractButton::clicked, this, [this] { run(ViewerZoomCommand::zoomOut); });
    connect(percentage_, &QAbstractButton::clicked, this, [this] { run(ViewerZoomCommand::toggle); });
    connect(in_, &QAbstractButton::clicked, this, [this] { run(ViewerZoomCommand::zoomIn); });

    auto bind = [this](const QKeySequence& keys, ViewerZoomCommand command) {
        if (keys.isEmpty()) return;
        auto* shortcut = new QShortcut(keys, this);
        // The buttons never hold focus, so the keys have to work from anywhere in the window.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] { run(command); });
    };
    for (const ViewerZoomKey& key : kViewerZoomKeys)
        bind(QKeySequence(QString::fromLatin1(key.key), QKeySequence::PortableText), key.command);
    // The desktop's own zoom keys (Ctrl++ here), unless they are the ones above.
    for (auto [standard, command] : {std::pair{QKeySequence::ZoomIn, ViewerZoomCommand::zoomIn},
                                     std::pair{QKeySequence::ZoomOut, ViewerZoomCommand::zoomOut}}) {
        // Skips a key the table has already bound. Qt reports two matching shortcuts in one window
        // as ambiguous instead of activating either, so a duplicate would stop the key from
        // working.
        for (const QKeySequence& keys : QKeySequence::keyBindings(standard)) {
            bool taken = false;
            for (const ViewerZoomKey& key : kViewerZoomKeys)
                taken = taken || keys == QKeySequence(QString::fromLatin1(key.key), QKeySequence::PortableText);
            if (!taken) bind(keys, command);
        }
    }
    // Gives the buttons their titles and states from default inputs, before the first setInputs().
    refresh();
}

void ViewerZoomControls::setInputs(const ViewerZoomInputs& inputs) {
    inputs_ = inputs;
    refresh();
}

void ViewerZoomControls::run(ViewerZoomCommand command) {
    // Checks again although the buttons are disabled too: shortcuts don't pass through a button,
    // and a menu left open shows the states from when it was made.
    if (!isEnabled() || !viewerZoomCommandState(command, inputs_).enabled) return;
    if (zoom_) zoom_(runViewerZoomCommand(command, inputs_.layout, inputs_.zoom));
}

void ViewerZoomControls::refresh() {
    const std::pair<QAbstractButton*, ViewerZoomCommand> buttons[] = {
        {out_, ViewerZoomCommand::zoomOut}, {percentage_, ViewerZoomCommand::toggle}, {in_, ViewerZoomCommand::zoomIn}};
    for (auto [button, command] : buttons) {
        const ViewerZoomCommandState s = viewerZoomCommandState(command, inputs_);
        const QString title = QString::fromStdString(s.title);
        // Only a changed title can change the width, so other refreshes leave the layout alone.
        if (button->text() != title) {
            button->setText(title);
            button->updateGeometry();
        }
        button->setAccessibleName(QString::fromStdString(s.accessibleName));
        button->setAccessibleDescription(QString::fromStdString(s.accessibleValue));
        button->setToolTip(QString::fromStdString(s.help));
        button->setEnabled(s.enabled);
        // The cast holds because the constructor makes all three as CapsuleButton; a button of
        // another type in this table would break it.
        static_cast<CapsuleButton*>(button)->setTextColour(s.checked ? accentColor() : QColor(Qt::white));
    }
}

QMenu* ViewerZoomControls::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (ViewerZoomCommand command : kViewerZoomMenu) {
        const ViewerZoomCommandState s = viewerZoomCommandState(command, inputs_);
        QAction* action = menu->addAction(QString::fromStdString(s.title));
        action->setEnabled(s.enabled);
        // Captures only the command, so the zoom is worked out from the inputs at the time of the
        // click, not those the menu was built with.
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
    }
    return menu;
}

void ViewerZoomControls::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    // popup() returns at once, so the menu has to outlive this function. Without this attribute
    // each closed menu would stay as a child until the controls are destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ViewerZoomControls::paintEvent(QPaintEvent*) {
    // The capsule of the shared button style, around all three buttons.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLensCapsule(painter, QRectF(rect()), false);
}

}  // namespace kelmo
