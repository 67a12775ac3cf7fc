/*
 * Shows the studio's running task and passes Cancel back to it. The panel keeps no task state of
 * its own: refresh() reads the title, file progress and cancelling flag from the studio and sets
 * every widget from them, so it must be called again whenever these change. The studio is held by
 * reference and must outlive the panel.
 */
#include "app/ProgressPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "ui/Appearance.h"
#include "app/DeskState.h"
#include "ui/ElidedLabel.h"
#include "ui/Spinner.h"
#include "studio/Studio.h"

namespace kelmo {

QString percentText(double fraction) {
    const QLocale locale;
    // Clamping comes before rounding, so the result stays within 0 to 100: 0.426 gives 43, and 1.2
    // gives 100.
    return locale.toString(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100))) + locale.percent();
}

ProgressPanel::ProgressPanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedWidth(330);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(14);

    title_ = new QLabel(this);
    title_->setFont(textFont(TextStyle::title3, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);

    spinner_ = new Spinner(16, this);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);

    fileRow_ = new QWidget(this);
    auto* fileLayout = new QVBoxLayout(fileRow_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(14);
    fileName_ = new ElidedLabel(Qt::ElideMiddle, fileRow_);
    fileName_->setColor(secondaryText());
    fileName_->setAlignment(Qt::AlignCenter);
    fileLayout->addWidget(fileName_);
    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(12);
    bar_ = new QProgressBar(fileRow_);
    // A thousand steps let the bar move ten times within one percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    QPalette tint = bar_->palette();
    tint.setColor(QPalette::Highlight, lensCyan());
    bar_->setPalette(tint);
    percent_ = new QLabel(fileRow_);
    // A fixed width keeps the bar from changing length as the text grows from one digit to three.
    percent_->setFixedWidth(45);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barRow->addWidget(bar_, 1, Qt::AlignVCenter);
    barRow->addWidget(percent_);
    fileLayout->addLayout(barRow);
    layout->addWidget(fileRow_);

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setShortcut(Qt::Key_Escape);
    cancel_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_, &QPushButton::clicked, this, [this] { studio_.cancelOperation(); });
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // Needs every widget above to exist, as it writes to them all.
    refresh();
}

QString ProgressPanel::titleText() const { return title_->text(); }

void ProgressPanel::refresh() {
    title_->setText(QString::fromStdString(progressTitle(studio_.cancelling(), studio_.busy())));
    const auto& progress = studio_.fileProgress();
    // The spinner and the file row swap places: exactly one is shown. The test is whether a value
    // exists, so a progress of 0.0 already shows the bar, empty.
    spinner_->setVisible(!progress);
    fileRow_->setVisible(progress.has_value());
    if (progress) {
        fileName_->setText(QString::fromStdString(studio_.activeName()));
        // The same clamp as in percentText, on the bar's scale: 0.426 becomes 426.
        bar_->setValue(int(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000)));
        percent_->setText(percentText(*progress));
    }
    // Once cancelling has begun the button is disabled, which also turns off its Escape shortcut,
    // so the request is not sent twice.
    cancel_->setEnabled(!studio_.cancelling());
    // Swapping the rows changes the height needed; the width stays at the fixed 330.
    adjustSize();
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, QRectF(rect()), 23);
}

}  // namespace kelmo
