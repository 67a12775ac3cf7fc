/*
 * Builds the export report once, in the constructor, from the ReceiptModel worked out of the
 * result; optional parts get widgets only when the model has them. Share, Show in Files and Done
 * each close the sheet by accepting it, Share only after files were handed on. Retry just calls
 * the function it was given.
 */
#include "delivery/views/Receipt.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/RevealInFiles.h"
#include "delivery/views/DeliveryPanels.h"
#include "delivery/views/ExportShareButton.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {
constexpr int kPadding = 24;  // around the whole report
QString q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// `result` has been moved from by the time the model is made, so the model reads the member
// instead. Members are initialised in declaration order, which means result_ must be declared
// before model_.
Receipt::Receipt(DeliveryResult result, QDialog& sheet, std::function<void()> retry, Reveal reveal)
    : QWidget(&sheet), result_(std::move(result)), model_(ReceiptModel::of(result_)), sheet_(sheet) {
    if (!reveal) reveal = [](const std::vector<Url>& files) { revealInFiles(files); };
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(15);

    // Headline.
    const QColor tone = model_.tone == ReceiptModel::Tone::done ? accentColor() : warningOrange();
    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(q(model_.symbol), QSize(22, 22), tone, devicePixelRatioF()));
    headline->addWidget(symbol);
    title_ = new QLabel(q(model_.title), this);
    title_->setFont(systemFont(22, QFont::Bold));
    headline->addWidget(title_, 1);
    column->addLayout(headline);

    if (model_.summary) {
        summary_ = new QLabel(q(*model_.summary), this);
        summary_->setFont(tabularFigures(summary_->font()));
        column->addWidget(summary_);
    }
    auto* folder = new QLabel(q(model_.folderPath), this);
    folder->setWordWrap(true);
    // Room for two wrapped lines and a little slack: a line spacing of 16 gives 34 pixels. A
    // longer path is cut off there.
    folder->setMaximumHeight(folder->fontMetrics().lineSpacing() * 2 + 2);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeSecondary(folder);
    column->addWidget(folder);

    if (model_.attention) {
        auto* heading = new QLabel(QStringLiteral("Files that need attention"), this);
        heading->setFont(textFont(TextStyle::headline));
        column->addWidget(heading);
        messages_ = new QTextEdit(this);
        messages_->setPlainText(q(*model_.attention));
        messages_->setReadOnly(true);
        messages_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Keeping the bar on fixes the text's width whatever the height, so setting the height in
        // `fit` does not wrap the text anew and start another round.
        messages_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        messages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        messages_->setFrameShape(QFrame::NoFrame);
        messages_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        // The area is as tall as its wrapped text, up to the limit, and scrolls beyond it:
        // laid out first at the width it will have in the report, so the sheet opens at
        // its size, then again whenever the text's layout changes.
        const int scrollBar = messages_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, messages_);
        // The width the text really gets: with a scroll bar of 16 it is kWidth - 48 - 16, or
        // kWidth - 64.
        messages_->document()->setTextWidth(kWidth - 2 * kPadding - scrollBar);
        const auto fit = [this] {
            // Rounded up so that a fraction of a pixel does not cut the last line: 100.2 becomes
            // 101. Text taller than kMessagesHeight stops there and scrolls.
            const int text = int(std::ceil(messages_->document()->size().height()));
            messages_->setFixedHeight(std::min(kMessagesHeight, text + 2 * messages_->frameWidth()));
        };
        fit();
        connect(messages_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fit);
        column->addWidget(messages_);
    }

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const ControlSize size = model_.largeControls ? ControlSize::large : ControlSize::regular;
    // Share is created in any case and hides itself when there are no files; Show in Files is left
    // out altogether.
    share_ = new ExportShareButton(this, reveal);
    share_->setControlSize(size);
    share_->setUrls(model_.shared);
    // A refused share does not emit `shared`, so the report stays open behind the warning.
    connect(share_, &ExportShareButton::shared, &sheet_, &QDialog::accept);
    buttons->addWidget(share_);
    if (!model_.shared.empty()) {
        reveal_ = new LensButton(QStringLiteral("Show in Files"), this);
        reveal_->setFramed(true);
        reveal_->setControlSize(size);
        // `reveal` is captured by copy because the parameter is gone once the constructor returns.
        // It gets the model's whole list, while Share passes on only the files that meet its
        // checks.
        connect(reveal_, &QAbstractButton::clicked, this, [this, reveal] {
            reveal(model_.shared);
            sheet_.accept();
        });
        buttons->addWidget(reveal_);
    }
    buttons->addStretch(1);
    if (model_.retryLabel) {
        retry_ = new LensButton(q(*model_.retryLabel), this);
        retry_->setFramed(true);
        retry_->setControlSize(size);
        retry_->setToolTip(QString::fromUtf8(kRetryHelp));
        // An empty `retry` makes the press do nothing; calling an empty std::function would throw.
        connect(retry_, &QAbstractButton::clicked, this, [retry] {
            if (retry) retry();
        });
        buttons->addWidget(retry_);
    }
    done_ = new LensButton(QStringLiteral("Done"), this);
    done_->setFramed(true);
    done_->setControlSize(size);
    connect(done_, &QAbstractButton::clicked, &sheet_, &QDialog::accept);
    buttons->addWidget(done_);
    column->addLayout(buttons);
}

// Return and Enter that no control took (a text field passes them on, an open
// list keeps them) press the main button, as a dialog's default button would.
void Receipt::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier, so that one is let through.
    // Combinations such as Shift+Return go on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Going through the button's click closes the sheet by the same path as the mouse.
            done_->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kelmo
