/*
 * Two views of the same editor: a popover that collects the export settings and starts the export,
 * and a card that reports the progress and can cancel it. Neither keeps export state of its own.
 * Each refresh() reads the editor again and rewrites the widgets, and input goes straight back to
 * the editor. The popover refreshes when it is built and each time it pops up, and reports its
 * closing to the editor whenever it is hidden.
 */
#include "timeline/editor/views/TimelineExportPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "delivery/views/MovieDeliveryOptions.h"
#include "timeline/editor/TimelineExportRules.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TimelineExportPopover::TimelineExportPopover(TimelineStudio& editor, QWidget* parent)
    : Popover(parent), editor_(editor) {
    setObjectName(QStringLiteral("exportPopover"));
    setPanelWidth(325);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Export one movie"), this);
    title->setFont(textFont(TextStyle::headline));
    layout->addWidget(title);

    options_ = new MovieDeliveryOptions(true, this);
    layout->addWidget(options_);
    // The handler only hands the new settings to the editor. The summary, the size message and the
    // buttons follow when refresh() next runs.
    connect(options_, &MovieDeliveryOptions::settingsChanged, this,
            [this](const MovieDeliverySettings& settings) { editor_.setExportSettings(settings); });

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("exportSummary"));
    summary_->setFont(font());
    layout->addWidget(summary_);
    note_ = new QLabel(qs(kTimelineExportNote), this);
    note_->setWordWrap(true);
    note_->setFont(textFont(TextStyle::callout));
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    layout->addWidget(note_);
    sizeMessage_ = new QLabel(this);
    sizeMessage_->setObjectName(QStringLiteral("exportSizeMessage"));
    sizeMessage_->setWordWrap(true);
    sizeMessage_->setFont(textFont(TextStyle::callout));
    sizeMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(warningOrange().name()));
    layout->addWidget(sizeMessage_);

    folderRow_ = new QWidget(this);
    auto* folderLayout = new QHBoxLayout(folderRow_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(6);
    auto* folderIcon = new QLabel(folderRow_);
    folderIcon->setPixmap(symbolPixmap(QStringLiteral("folder"), QSize(14, 14), secondaryText(), devicePixelRatioF()));
    folder_ = new ElidedLabel(Qt::ElideMiddle, folderRow_);
    folder_->setColor(secondaryText());
    elsewhere_ = popoverButton(QStringLiteral("Export elsewhere\u2026"), folderRow_);
    folderLayout->addWidget(folderIcon);
    folderLayout->addWidget(folder_, 1);
    folderLayout->addWidget(elsewhere_);
    layout->addWidget(folderRow_);
    // The destination is copied before hide(), because hiding runs hideEvent(), which calls
    // closeExport() on the editor. Read afterwards, it would come from an editor that already
    // counts the popover as closed. The true passed to startExport() is the one difference from
    // the main button.
    connect(elsewhere_, &QAbstractButton::clicked, this, [this] {
        const ExportDestination destination = editor_.exportDestination();
        hide();
        editor_.startExport(destination, true);
    });

    main_ = new LensButton(this);
    main_->setObjectName(QStringLiteral("exportMain"));
    main_->setFramed(true);
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(main_);
    connect(main_, &QAbstractButton::clicked, this, [this] {
        const ExportDestination destination = editor_.exportDestination();
        hide();
        editor_.startExport(destination, false);
    });
    // This comes last because refresh() uses the widgets created above, whose pointers have no
    // initial value before that.
    refresh();
}

void TimelineExportPopover::refresh() {
    const MovieDeliverySettings& settings = editor_.exportSettings();
    // The options are written only when they differ from the editor's settings, so a refresh does
    // not disturb controls that already show the right values.
    if (!(options_->settings() == settings)) options_->setSettings(settings);
    const bool valid = settings.isValid();
    const TimelineMedia* first = editor_.firstMedia();
    // The summary describes the first clip in the chosen format, so it needs a clip as well as
    // valid settings; the draft is dereferenced only then. With valid settings and no clip,
    // neither the summary nor the size message shows.
    summary_->setVisible(valid && first);
    note_->setVisible(valid && first);
    if (valid && first) summary_->setText(qs(exportSummary(editor_.draft()->canvas, *first, settings)));
    sizeMessage_->setVisible(!valid);
    sizeMessage_->setText(qs(exportSizeMessage(settings.format)));
    const ExportDestination destination = editor_.exportDestination();
    const auto folder = destination.folder();
    // The "Export elsewhere" button sits in this row, so it disappears together with the path when
    // the destination has no folder. Only the main button is left then.
    folderRow_->setVisible(folder.has_value());
    if (folder) {
        folder_->setText(qs(folder->path()));
        folder_->setToolTip(qs(folder->path()));
    }
    elsewhere_->setEnabled(valid);
    main_->setText(qs(exportButtonLabel(destination)));
    main_->setEnabled(valid);
    // Rows appear and disappear above, so the popover has to be fitted to its contents again.
    // popUp() refreshes before showing for the same reason.
    adjustSize();
}

void TimelineExportPopover::popUp(QWidget* anchor) {
    refresh();
    Popover::popUp(anchor, PopoverEdge::bottom);
}

// Both start buttons pass through here by calling hide(), as does any other way of closing. On a
// start, closeExport() therefore runs before startExport(), and swapping the two would close the
// export after it had begun.
void TimelineExportPopover::hideEvent(QHideEvent* event) {
    Popover::hideEvent(event);
    editor_.closeExport();
}

TimelineExportCard::TimelineExportCard(TimelineStudio& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("exportCard"));
    setFixedWidth(310);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    title_ = new QLabel(this);
    title_->setFont(textFont(TextStyle::headline));
    progress_ = new QProgressBar(this);
    // The bar counts in thousandths, so it moves in steps of 0.1 percent while the label below it
    // shows whole percents.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,30); border: none; "
                                            "border-radius: 3px; height: 6px; }"
                                            "QProgressBar::chunk { background: rgb(42,191,255); border-radius: 3px; }"));
    percent_ = new QLabel(this);
    percent_->setFont(font());
    percent_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    cancel_ = new QPushButton(QStringLiteral("Cancel export"), this);
    cancel_->setObjectName(QStringLiteral("cancelExport"));
    connect(cancel_, &QPushButton::clicked, this, [this] { editor_.cancelExport(); });
    layout->addWidget(title_);
    layout->addWidget(progress_);
    layout->addWidget(percent_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    refresh();
}

void TimelineExportCard::refresh() {
    title_->setText(editor_.exportCancelling() ? QStringLiteral("Cancelling\u2026")
                                               : QStringLiteral("Exporting timeline"));
    // A progress of 0.4567 sets the bar to 457 of 1000 and the label to 46. Since both round to
    // the nearest value, the label already reads 100 from 0.995 on, before the export has ended.
    progress_->setValue(int(std::lround(editor_.exportProgress() * 1000)));
    percent_->setText(QLocale().toString(std::lround(editor_.exportProgress() * 100)) + QLocale().percent());
    // Once cancelling has begun the button is disabled, so the request cannot be repeated while
    // the export winds down.
    cancel_->setEnabled(!editor_.exportCancelling());
}

void TimelineExportCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlass(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, true);
}

}  // namespace kelmo
