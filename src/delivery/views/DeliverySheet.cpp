/*
 * Shows the export settings or the file checklist, and starts the export from them. The user's
 * choices live in state_ and the files on offer in files_; refresh feeds both, with facts read
 * from the studio, to DeliverySheetModel::compute and copies the resulting view into the widgets.
 * Handlers change state_ or the studio and leave the widgets to refresh, which studio, filmstrip
 * and view signals also call. files_ is a kept copy, read again only once scopeStale_ is set. The
 * widgets are built once, before any signal can reach refresh.
 */
#include "delivery/views/DeliverySheet.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/PictureImage.h"
#include "delivery/views/DeliveryPanels.h"
#include "delivery/views/ExportChecklistView.h"
#include "delivery/views/MovieDeliveryOptions.h"
#include "delivery/views/QtDestinationDialogs.h"
#include "delivery/views/Segmented.h"
#include "delivery/views/SizePicker.h"
#include "studio/Studio.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The header's picture: filled into 74 × 54 with corners of radius 10.
QPixmap roundedThumbnail(const QImage& image, qreal ratio) {
    const QSize frame(74, 54);
    QPixmap pixmap = clearPixmap(frame, ratio);
    SmoothPainter painter(&pixmap, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, frame.width(), frame.height()), 10, 10);
    painter.setClipPath(path);
    // Expanding covers the whole frame and lets one side overflow. A 300 × 200 image becomes 81 ×
    // 54, so it is drawn from x = (74 − 81) / 2 = −3.5 and the clip cuts 3.5 from each side.
    const QSize filled = image.size().scaled(frame, Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((frame.width() - filled.width()) / 2.0, (frame.height() - filled.height()) / 2.0,
                             filled.width(), filled.height()),
                      image);
    return pixmap;
}

// Looks in the filmstrip's own thumbnails first and falls back to the camera's; a file in neither
// gives a null image.
QImage thumbnailOf(const Studio& studio, const Url& url) {
    if (auto found = studio.filmstrip().thumbs().find(url); found != studio.filmstrip().thumbs().end())
        return pictureImage(found->second);
    if (auto found = studio.filmstrip().cameraThumbs().find(url); found != studio.filmstrip().cameraThumbs().end())
        return pictureImage(found->second);
    return {};
}

}  // namespace

DeliverySheet::DeliverySheet(Studio& studio, QDialog& sheet, std::shared_ptr<DestinationDialogs> dialogs)
    : QWidget(&sheet), studio_(studio), sheet_(sheet), dialogs_(std::move(dialogs)) {
    // Without dialogs from the caller the Qt ones are used, and each folder they report is passed
    // on to the studio's file access. The callback holds the studio by reference, so the studio
    // must outlive the dialogs.
    if (!dialogs_)
        dialogs_ = std::make_shared<QtDestinationDialogs>(
            &sheet, [&studio](const Url& folder) { studio.rememberFileAccess({folder}, true); });
    // A studio that does not persist passes null in place of its user defaults, here and in
    // setPhotoFormat, so its settings are not touched. This comes before build, which reads
    // state_.
    state_.lastFormat = readLastFormat(studio.persists() ? studio.userDefaults() : nullptr);
    files_ = studio.exportScope();
    scopeStale_ = false;
    build();
    // Only an album change can alter which files are offered, so other properties redraw from the
    // files_ already held.
    connect(&studio, &Studio::changed, this, [this](Studio::Property property) {
        if (property == Studio::Property::album) scopeStale_ = true;
        refresh();
    });
    // The header picture and the checklist rows both take their images from the filmstrip, so a
    // change there redraws both.
    connect(&studio.filmstrip(), &Filmstrip::changed, this, [this] {
        if (checklistModel_) checklistModel_->refreshRows();
        refresh();
    });
    connect(&studio.view(), &ViewState::changed, this, [this](ViewState::Property property) {
        // A change of scope, from the picker or elsewhere, brings every file back in.
        if (property == ViewState::Property::scope) state_.checklist.excluded.clear();
        // These three view properties mark files_ as out of date; the rest only redraw. The scope
        // picker relies on this path too, since it sets the scope on the view and does nothing
        // else.
        if (property == ViewState::Property::scope || property == ViewState::Property::choosing ||
            property == ViewState::Property::marked)
            scopeStale_ = true;
        refresh();
    });
    // build leaves most labels empty and every part visible, so this first pass fills them in and
    // hides what does not apply.
    refresh();
}

DeliverySheet::~DeliverySheet() = default;

void DeliverySheet::build() {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(13);
    thumbnail_ = new QLabel(this);
    // The same size as the frame in roundedThumbnail; change the two together or the picture no
    // longer fits its label.
    thumbnail_->setFixedSize(74, 54);
    header->addWidget(thumbnail_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = new QLabel(this);
    title_->setFont(textFont(TextStyle::title2, QFont::Bold));
    subtitle_ = new ElidedLabel(Qt::ElideMiddle, this);
    subtitle_->setColor(secondaryText());
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    chooseFiles_ = new LensButton(QStringLiteral("Choose files\u2026"), this);
    chooseFiles_->setFramed(true);
    connect(chooseFiles_, &QAbstractButton::clicked, this, [this] { setChoosingFiles(true); });
    header->addWidget(chooseFiles_);
    column->addLayout(header);

    // Scope.
    scopes_ = new Segmented(this);
    scopes_->setAccessibleName(QStringLiteral("Export"));
    connect(scopes_, &Segmented::picked, this, [this](int index) {
        // The index refers to shownScopes_, which refresh keeps in step with the labels. The test
        // turns away −1 and anything beyond the list.
        if (index >= 0 && std::size_t(index) < shownScopes_.size()) studio_.view().setScope(shownScopes_[std::size_t(index)]);
    });
    column->addWidget(scopes_, 0, Qt::AlignLeft);

    // Settings box.
    settings_ = new RoundedPanel(QColor(255, 255, 255, int(255 * 0.055)), 14, this);
    auto* box = new QVBoxLayout(settings_);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(11);
    photoRows_ = new QWidget(settings_);
    auto* photoColumn = new QVBoxLayout(photoRows_);
    photoColumn->setContentsMargins(0, 0, 0, 0);
    photoColumn->setSpacing(11);
    format_ = new QComboBox;
    format_->setFixedWidth(SizePicker::kPickerWidth);
    format_->setAccessibleName(QStringLiteral("Photo format"));
    // Items go in with the order of kAllStillFormats because the handler below uses the row as an
    // index into it. refresh also counts on TIFF being row 1.
    for (StillFormat format : kAllStillFormats) format_->addItem(QString::fromUtf8(label(format).data()));
    // activated fires for a user's pick only, so the setCurrentIndex in refresh does not come back
    // here as a new choice.
    connect(format_, &QComboBox::activated, this,
            [this](int index) { setPhotoFormat(kAllStillFormats[std::size_t(index)]); });
    photoColumn->addWidget(exportRow(QStringLiteral("Photo format"), format_, photoRows_));
    photoSize_ = new SizePicker(false, false, photoRows_);
    // The starting value is set before the signal is connected. A signal sent in between would
    // otherwise run refresh while later widgets do not exist yet. The movie options below follow
    // the same order.
    photoSize_->setChoice(state_.photoSize);
    connect(photoSize_, &SizePicker::choiceChanged, this, [this](const SizeChoice& choice) { setPhotoSize(choice); });
    photoColumn->addWidget(photoSize_);
    box->addWidget(photoRows_);
    movieDivider_ = divider(settings_);
    box->addWidget(movieDivider_);
    movie_ = new MovieDeliveryOptions(false, settings_);
    movie_->setSettings(state_.movie);
    connect(movie_, &MovieDeliveryOptions::settingsChanged, this,
            [this](const MovieDeliverySettings& settings) { setMovie(settings); });
    box->addWidget(movie_);
    outputValue_ = new QLabel;
    // Figures of equal width keep the output and version texts from shifting sideways as their
    // numbers change.
    const QFont digits = tabularFigures(outputValue_->font());
    outputValue_->setFont(digits);
    outputRow_ = exportRow(QStringLiteral("Output"), outputValue_, settings_, &outputName_);
    box->addWidget(outputRow_);
    versions_ = new QLabel;
    versions_->setFont(digits);
    box->addWidget(exportRow(QStringLiteral("Active versions"), versions_, settings_));
    box->addWidget(divider(settings_));
    auto* destination = new QHBoxLayout;
    destination->setSpacing(8);
    auto* folderIcon = new QLabel(settings_);
    folderIcon->setPixmap(symbolPixmap(QStringLiteral("folder"), QSize(16, 16), accentColor(), devicePixelRatioF()));
    destination->addWidget(folderIcon);
    folder_ = new ElidedLabel(Qt::ElideMiddle, settings_);
    // Ignored makes the layout disregard the width of the text, so a long folder path is elided in
    // the space left over instead of pushing the button out.
    folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    destination->addWidget(folder_, 1);
    destination->addSpacing(12);
    destinationButton_ = plainButton(QStringLiteral("Choose\u2026"), settings_);
    connect(destinationButton_, &QPushButton::clicked, this, [this] { chooseDestination(); });
    destination->addWidget(destinationButton_);
    box->addLayout(destination);
    column->addWidget(settings_);

    // Notice line.
    noticeRow_ = new QWidget(this);
    auto* noticeLayout = new QHBoxLayout(noticeRow_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(6);
    noticeIcon_ = new QLabel(noticeRow_);
    notice_ = new QLabel(noticeRow_);
    notice_->setWordWrap(true);
    noticeLayout->addWidget(noticeIcon_, 0, Qt::AlignTop);
    noticeLayout->addWidget(notice_, 1);
    column->addWidget(noticeRow_);

    // File checklist.
    checklistPane_ = new QWidget(this);
    auto* pane = new QVBoxLayout(checklistPane_);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(12);
    auto* choices = new QHBoxLayout;
    auto addChoice = [&](const QString& text, ExportChecklist::Choice choice) {
        QPushButton* button = plainButton(text, checklistPane_);
        // The choice is captured by value because the click comes long after addChoice has
        // returned.
        connect(button, &QPushButton::clicked, this, [this, choice] { applyChoice(choice); });
        choices->addWidget(button);
        return button;
    };
    addChoice(QStringLiteral("All"), ExportChecklist::Choice::all);
    addChoice(QStringLiteral("None"), ExportChecklist::Choice::none);
    photosOnly_ = addChoice(QStringLiteral("Photos only"), ExportChecklist::Choice::photosOnly);
    clipsOnly_ = addChoice(QStringLiteral("Clips only"), ExportChecklist::Choice::clipsOnly);
    choices->addStretch(1);
    pane->addLayout(choices);
    ChecklistSource source;
    // The model gets a reference to files_ itself, not a copy, so files_ must already hold the new
    // list whenever the model is told to reload or redraw.
    source.files = [this]() -> const PersistentVector<Frame>& { return files_; };
    source.included = [this](const Url& url) { return state_.checklist.isIncluded(url); };
    // A tick is stored in state_ first; refresh then recomputes the texts and the main button from
    // it.
    source.setIncluded = [this](const Url& url, bool on) {
        state_.checklist.setIncluded(url, on);
        refresh();
    };
    source.status = [this](const Frame& file) {
        return checklistStatus(file, studio_.failures().contains(file.url), studio_.isMissingLUT(file));
    };
    source.thumbnail = [this](const Url& url) { return thumbnailOf(studio_, url); };
    source.cameIntoView = [this](const Url& url) { studio_.setVisibleStrip(url); };
    // The model has to exist before the first refresh, as reloadScope calls it without a test.
    checklistModel_ = new ExportChecklistModel(std::move(source), this);
    list_ = new ExportChecklistView(checklistModel_, checklistPane_);
    pane->addWidget(list_);
    auto* note = new QLabel(
        QStringLiteral("These choices apply only to this export. Your selection in the editor stays the same."),
        checklistPane_);
    note->setWordWrap(true);
    makeSecondary(note);
    pane->addWidget(note);
    column->addWidget(checklistPane_);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    cancel_ = plainButton(QStringLiteral("Cancel"), this);
    cancel_->setMinimumHeight(30);
    // Rejecting the dialog starts no export. A photo format picked before that has already been
    // stored by setPhotoFormat.
    connect(cancel_, &QPushButton::clicked, &sheet_, &QDialog::reject);
    bottom->addWidget(cancel_);
    bottom->addStretch(1);
    main_ = new LensButton(this);
    main_->setFramed(true);
    main_->setControlSize(ControlSize::large);
    // One button serves both pages: on the checklist it returns to the settings, and on the
    // settings it starts the export.
    connect(main_, &QAbstractButton::clicked, this, [this] {
        if (state_.choosingFiles)
            setChoosingFiles(false);
        else
            startExport();
    });
    bottom->addWidget(main_);
    column->addLayout(bottom);
}

// Gathers a snapshot for one computation. failures points into the studio and missingLUT calls
// back into this sheet, so use the result at once and do not keep it.
DeliveryInputs DeliverySheet::inputs() const {
    DeliveryInputs in;
    in.scopeFiles = files_;
    in.failures = &studio_.failures();
    in.missingLUT = [this](const Frame& frame) { return studio_.isMissingLUT(frame); };
    in.lutRevision = studio_.libraryRevision();
    if (auto current = studio_.currentFrame()) in.current = current->url;
    if (const auto& source = studio_.source())
        in.source = DeliveryInputs::SourceFacts{source->size.x, source->size.y, source->duration};
    in.project = studio_.project()->url;
    in.choosing = studio_.view().choosing();
    in.selectionCount = studio_.selectionCount();
    in.pickCount = studio_.pickCount();
    in.setCount = studio_.album().items.size();
    return in;
}

void DeliverySheet::reloadScope() {
    // Statuses and ticks may have changed whatever else did: the rows in view redraw.
    if (!scopeStale_) {
        checklistModel_->refreshRows();
        return;
    }
    // Cleared before the read, so that a change signalled during it still marks the list for the
    // next refresh.
    scopeStale_ = false;
    PersistentVector<Frame> files = studio_.exportScope();
    // The rows are rebuilt when another list of files is shown, and redrawn when only
    // frames of the same files changed; frames the two lists share are not compared.
    bool same = files.size() == files_.size();
    // Equal sizes are needed first because i indexes both lists. If one frame of 200 was regraded,
    // its url still matches and the rows are only redrawn; if two files swapped places, the urls
    // differ and the rows are rebuilt.
    if (same)
        files.visitUnshared(files_, [&](std::size_t i) { same = same && files[i].url == files_[i].url; });
    // Replaced before the model is called, since the model reads its rows from files_.
    files_ = std::move(files);
    if (!same)
        checklistModel_->reload();
    else
        checklistModel_->refreshRows();
}

// The order matters: compute reads files_, and the view it returns holds an index into that list,
// so the scope has to be current first.
void DeliverySheet::refresh() {
    reloadScope();
    view_ = DeliverySheetModel::compute(inputs(), state_, tally_);
    const DeliveryView& v = view_;

    // Header.
    QImage picture;
    // The index points into files_. A file with no filmstrip thumbnail may borrow the studio's
    // preview, but only when it is the current frame, as the preview would otherwise show another
    // picture. With neither, the label is hidden.
    if (v.thumbnail) {
        const Frame& first = files_[*v.thumbnail];
        if (auto found = studio_.filmstrip().thumbs().find(first.url); found != studio_.filmstrip().thumbs().end())
            picture = pictureImage(found->second);
        else if (auto current = studio_.currentFrame(); current && current->url == first.url && studio_.preview())
            picture = pictureImage(*studio_.preview());
    }
    thumbnail_->setVisible(!picture.isNull());
    if (!picture.isNull()) thumbnail_->setPixmap(roundedThumbnail(picture, devicePixelRatioF()));
    title_->setText(q(v.title));
    subtitle_->setText(q(v.subtitle));
    chooseFiles_->setVisible(v.showsChooseFiles);

    // Scope picker.
    if (v.scopeChoices != shownScopes_) {
        // The options are replaced only when the choices differ, and the list is stored with them
        // so that a picked index still finds its scope.
        shownScopes_ = v.scopeChoices;
        QStringList labels;
        for (ExportScope scope : shownScopes_) labels << QString::fromUtf8(label(scope).data());
        scopes_->setOptions(labels);
    }
    // With fewer than two scopes there is nothing to pick, so the picker is hidden.
    scopes_->setVisible(shownScopes_.size() >= 2);
    const auto at = std::find(shownScopes_.begin(), shownScopes_.end(), studio_.view().scope());
    // −1 stands for no selection, for when the view's scope is not among the choices offered.
    scopes_->setCurrent(at == shownScopes_.end() ? -1 : int(at - shownScopes_.begin()));

    // Settings or checklist.
    settings_->setVisible(!state_.choosingFiles);
    noticeRow_->setVisible(!state_.choosingFiles);
    checklistPane_->setVisible(state_.choosingFiles);
    photoRows_->setVisible(v.showsPhotoRows);
    format_->setCurrentIndex(state_.lastFormat == StillFormat::tiff16 ? 1 : 0);
    movieDivider_->setVisible(v.showsDivider);
    movie_->setVisible(v.showsMovieRows);
    // Set only on a difference. When the edit came from the control itself, setMovie has stored
    // the same value, so the control is left alone in the middle of the edit and no round of
    // signals starts. The photo size works alike.
    if (movie_->settings() != state_.movie) movie_->setSettings(state_.movie);
    if (photoSize_->choice() != state_.photoSize) photoSize_->setChoice(state_.photoSize);
    // Both values share one row, and the output wins if both are present. With neither, the old
    // text stays in place but the row is hidden below.
    if (v.output) {
        outputName_->setText(QStringLiteral("Output"));
        outputValue_->setText(q(*v.output));
    } else if (v.trimmedClips) {
        outputName_->setText(QStringLiteral("Trimmed clips"));
        outputValue_->setText(q(*v.trimmedClips));
    }
    outputRow_->setVisible(v.output || v.trimmedClips);
    versions_->setText(q(v.activeVersions));
    folder_->setText(q(v.destinationText));
    folder_->setToolTip(q(v.destinationHelp));
    destinationButton_->setText(q(v.destinationButton));

    // Notice.
    const QColor tone = v.notice.tone == DeliveryNotice::Tone::warning ? warningOrange() : secondaryText();
    QPalette palette = notice_->palette();
    palette.setColor(QPalette::WindowText, tone);
    notice_->setPalette(palette);
    notice_->setFont(v.notice.tone == DeliveryNotice::Tone::calm ? textFont(TextStyle::caption) : font());
    notice_->setText(q(v.notice.text));
    noticeIcon_->setVisible(v.notice.symbol.has_value());
    if (v.notice.symbol)
        noticeIcon_->setPixmap(symbolPixmap(q(*v.notice.symbol), QSize(14, 14), tone, devicePixelRatioF()));

    photosOnly_->setVisible(v.mixed);
    clipsOnly_->setVisible(v.mixed);
    main_->setText(q(v.mainLabel));
    main_->setEnabled(v.mainEnabled);
    // The sheet goes first: the dialog takes its size from its contents, which grow and shrink as
    // rows are shown and hidden.
    adjustSize();
    sheet_.adjustSize();
}

void DeliverySheet::chooseDestination() {
    const DeliveryInputs in = inputs();
    const ExportDestination destination = DeliverySheetModel::currentDestination(in, state_);
    // Closing the panel without a folder gives none, and the destination stays as it was.
    if (auto folder = destination.choose(*dialogs_, false, std::nullopt)) {
        // The folder is stored together with the project it was chosen for, so that startExport
        // can compare that project with the one then open.
        state_.destination = ExportDestination{destination.project, *folder};
        refresh();
    }
}

void DeliverySheet::startExport() {
    // The ticked files are fixed before prepare, which may put up a panel; what is exported is
    // what was ticked when the button was pressed.
    const std::vector<Frame> included = state_.checklist.included(files_);
    const ExportDestination destination = DeliverySheetModel::currentDestination(inputs(), state_);
    const std::optional<Url> folder = destination.prepare(*dialogs_);
    // No folder means nothing is exported and the sheet stays open with its choices.
    if (!folder) return;
    // The project may have changed while the panel was up: the sheet stays and redraws.
    if (destination.project != studio_.project()->url) {
        refresh();
        return;
    }
    // Everything the export needs is copied into locals here, the studio reference included.
    // Taking down the sheet may destroy this object, so no member may be used after
    // setPresentExport(false).
    const StillFormat format = state_.lastFormat;
    const ExportSizing sizing = DeliverySheetModel::sizing(state_);
    Studio& studio = studio_;
    studio.view().setPresentExport(false);
    studio.startExport(included, *folder, format, sizing, {});
}

void DeliverySheet::setChoosingFiles(bool on) {
    state_.choosingFiles = on;
    refresh();
}

void DeliverySheet::applyChoice(ExportChecklist::Choice choice) {
    // Applies to the files now in scope and changes only this sheet's checklist, not the selection
    // in the studio.
    state_.checklist.select(choice, files_);
    refresh();
}

void DeliverySheet::setPhotoFormat(StillFormat format) {
    state_.lastFormat = format;
    // Stored at once rather than when the export starts, so the next sheet opens with this format
    // even if this one is cancelled.
    writeLastFormat(studio_.persists() ? studio_.userDefaults() : nullptr, format);
    refresh();
}

void DeliverySheet::setPhotoSize(const SizeChoice& choice) {
    state_.photoSize = choice;
    refresh();
}

void DeliverySheet::setMovie(const MovieDeliverySettings& settings) {
    state_.movie = settings;
    refresh();
}

// Return and Enter that no control took (a text field passes them on, an open
// list keeps them) press the main button, as a dialog's default button would.
void DeliverySheet::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so it has to be let through with the plain
    // keys. Return with Shift, Control or another modifier goes on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The key counts as handled even while the main button is disabled, so it does not
            // travel on to the dialog.
            if (main_->isEnabled()) main_->click();
            event->accept();
            return;
        }
    }
    // The base class ignores keys it has no use for, which lets them reach the dialog; Escape
    // still closes it that way.
    QWidget::keyPressEvent(event);
}

}  // namespace kelmo
