/*
 * Keeps one MovieDeliverySettings and mirrors it in the format picker, the subtitle and the size
 * picker. User picks change the stored settings first and are then announced with settingsChanged;
 * setSettings itself does not emit that signal.
 */
#include "delivery/views/MovieDeliveryOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "delivery/views/Segmented.h"
#include "delivery/views/SizePicker.h"

namespace kelmo {

MovieDeliveryOptions::MovieDeliveryOptions(bool compact, QWidget* parent)
    : QWidget(parent), formats_(new Segmented(this)), subtitle_(new QLabel(this)), size_(new SizePicker(true, compact, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    QStringList titles;
    // A button's position is the format's index in kAllMovieDeliveryFormats, and the pick handler
    // below maps it back the same way. fromUtf8 reads up to a terminating zero, which the titles
    // must have.
    for (MovieDeliveryFormat format : kAllMovieDeliveryFormats) titles << QString::fromUtf8(title(format).data());
    formats_->setOptions(titles);
    formats_->setAccessibleName(QStringLiteral("Video format"));
    QPalette secondary = subtitle_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    subtitle_->setPalette(secondary);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (!compact) {
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(new QLabel(QStringLiteral("Video format"), this));
        subtitle_->setFont(textFont(TextStyle::caption));
        titles->addWidget(subtitle_);
        row->addLayout(titles);
        row->addStretch(1);
        formats_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(formats_);
        column->addLayout(row);
    } else {
        formats_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(formats_);
        column->addLayout(row);
        column->addWidget(subtitle_);
    }
    column->addWidget(size_);

    connect(formats_, &Segmented::picked, this, [this](int index) {
        // Starting from a copy keeps the other settings. setSettings then updates the subtitle and
        // size picker before listeners hear of the change.
        MovieDeliverySettings next = settings_;
        next.format = kAllMovieDeliveryFormats[std::size_t(index)];
        setSettings(next);
        emit settingsChanged(settings_);
    });
    connect(size_, &SizePicker::choiceChanged, this, [this](const SizeChoice& choice) {
        settings_.activeSize() = choice;
        emit settingsChanged(settings_);
    });
    setSettings(settings_);
}

void MovieDeliveryOptions::setSettings(const MovieDeliverySettings& settings) {
    settings_ = settings;
    // mp4 is shown as button 1 and any other format as button 0, so mp4 has to stay second in
    // kAllMovieDeliveryFormats or the picker would mark a different format from the one picked.
    formats_->setCurrent(settings_.format == MovieDeliveryFormat::mp4 ? 1 : 0);
    // The qualifier is needed because the member subtitle() hides the free function of that name.
    subtitle_->setText(QString::fromUtf8(kelmo::subtitle(settings_.format).data()));
    size_->setChoice(settings_.activeSize(), settings_.format == MovieDeliveryFormat::mp4);
}

}  // namespace kelmo
