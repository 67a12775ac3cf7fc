/*
 * Builds the size popup and hands the two typed sides to the owner's callback once they pass the
 * size rule. Every text change reruns that rule to switch Apply, and apply() relies on the
 * button's state instead of testing the texts again. Cancel, Escape and a successful apply all end
 * in close(), which also deletes the popup.
 */
#include "timeline/strip/views/CanvasDimensions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "timeline/strip/views/InspectorWidgets.h"

namespace kelmo {

CanvasDimensions::CanvasDimensions(CanvasSize size, Commit commit, QWidget* parent)
    : Popover(parent), commit_(std::move(commit)) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Canvas size"), this);
    title->setFont(textFont(TextStyle::headline));
    column->addWidget(title);

    auto* fields = new QHBoxLayout;
    width_ = new QLineEdit(QString::fromStdString(InspectorCanvas::sideText(size.width)), this);
    width_->setPlaceholderText(QStringLiteral("Width"));
    width_->setAccessibleName(QStringLiteral("Width in pixels"));
    height_ = new QLineEdit(QString::fromStdString(InspectorCanvas::sideText(size.height)), this);
    height_->setPlaceholderText(QStringLiteral("Height"));
    height_->setAccessibleName(QStringLiteral("Height in pixels"));
    for (QLineEdit* field : {width_, height_}) {
        field->setFixedWidth(72);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The texts are already set, so refresh() does not run before apply_ exists; leave the
        // fields unchanged until the buttons are made.
        connect(field, &QLineEdit::textChanged, this, &CanvasDimensions::refresh);
    }
    fields->addWidget(width_);
    fields->addWidget(new QLabel(QStringLiteral("×"), this));
    fields->addWidget(height_);
    fields->addWidget(new QLabel(QStringLiteral("px"), this));
    fields->addStretch(1);
    column->addLayout(fields);

    auto* note = secondaryNote(QStringLiteral("Even pixel values from 128 to 8,192. Maximum area is 8,192 × 4,320."), this);
    note->setFont(textFont(TextStyle::callout));
    note->setFixedWidth(240);
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(apply_, &QPushButton::clicked, this, &CanvasDimensions::apply);
    // Sets Apply for the initial size, as no textChanged has reached refresh() yet.
    refresh();
}

void CanvasDimensions::refresh() {
    apply_->setEnabled(InspectorCanvas::canApplyCustomSize(width_->text().toStdString(), height_->text().toStdString()));
}

void CanvasDimensions::apply() {
    // Return arrives here without a click, so the disabled state has to be checked by hand.
    if (!apply_->isEnabled()) return;
    const auto w = InspectorCanvas::parseSide(width_->text().toStdString());
    const auto h = InspectorCanvas::parseSide(height_->text().toStdString());
    // Both sides are read before closing. WA_DeleteOnClose defers the deletion to the event loop,
    // so commit_ still exists on the next line.
    close();
    if (commit_) commit_(w, h);
}

void CanvasDimensions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Covers the main key and the keypad one; with an invalid size the popup just stays open.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        apply();
        return;
    }
    Popover::keyPressEvent(event);
}

}  // namespace kelmo
