/*
 * Builds the trim sheet's widgets and routes buttons, shortcuts and filmstrip gestures into a
 * TrimEdits object, which holds the in point, out point and playhead. Edits that may end playback
 * go through edit(), which stops the player to match and then calls refresh() to bring the
 * controls back in line with that state. The player, the studio, its view and the reading tasks
 * also trigger refresh(). The snapshot and source are copies fixed for the sheet's life, and
 * applyTrim() hands the result to the studio. closing() ends playback and reading once, whether
 * the dialog finishes or the widget is destroyed first.
 */
#include "viewer/views/TrimStudio.h"

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/PictureImage.h"
#include "platform/core/Problem.h"
#include "studio/Playback.h"
#include "studio/Studio.h"
#include "viewer/views/TrimFilmstrip.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kelmo {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Uses the system's fixed-width font, so a time label keeps its width while its digits change.
QFont digitsFont(int pixelSize, QFont::Weight weight = QFont::Medium) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

LensButton* glassButton(const QString& title, QWidget* parent, ControlSize size = ControlSize::regular) {
    auto* button = new LensButton(title, parent);
    button->setFramed(true);
    button->setControlSize(size);
    button->setFocusPolicy(Qt::NoFocus);  // the sheet's keys stay its shortcuts
    return button;
}

QToolButton* smallButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(20, 18);
    button->setIconSize(QSize(11, 11));
    button->setIcon(symbolIcon(symbol));
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::NoFocus);
    // Holding the button keeps emitting clicked, so a point goes on moving frame by frame until
    // release.
    button->setAutoRepeat(true);
    return button;
}

// Two small buttons, one frame step back and one forward, under one name.
QWidget* makeStepper(const QString& name, QWidget* parent, std::function<void(int)> step) {
    auto* stepper = new QWidget(parent);
    stepper->setAccessibleName(name);
    auto* row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    QToolButton* down = smallButton(QStringLiteral("minus"), name, stepper);
    down->setAccessibleDescription(QStringLiteral("One frame earlier"));
    QToolButton* up = smallButton(QStringLiteral("plus"), name, stepper);
    up->setAccessibleDescription(QStringLiteral("One frame later"));
    // Each lambda keeps its own copy of step, since both outlive this call.
    QObject::connect(down, &QToolButton::clicked, stepper, [step] { step(-1); });
    QObject::connect(up, &QToolButton::clicked, stepper, [step] { step(1); });
    row->addWidget(down);
    row->addWidget(up);
    return stepper;
}

// The sheet is both parent and connection context, so the shortcut is deleted with the sheet and
// the returned pointer needs no owner.
QShortcut* sheetKey(QWidget& sheet, const QKeySequence& key, std::function<void()> action) {
    auto* shortcut = new QShortcut(key, &sheet);
    shortcut->setContext(Qt::WindowShortcut);  // the sheet's own window only
    QObject::connect(shortcut, &QShortcut::activated, &sheet, std::move(action));
    return shortcut;
}

}  // namespace

TrimPreviewPane::TrimPreviewPane(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(275);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A null image is valid and leaves just the dark pane. update() only schedules a repaint, so
// several calls in a row can end in one paint.
void TrimPreviewPane::setPicture(const QImage& image, bool unavailable) {
    image_ = image;
    unavailable_ = unavailable;
    update();
}

void TrimPreviewPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath pane;
    pane.addRoundedRect(QRectF(rect()), 13, 13);
    // The clip stays set for the rest of the paint, so the picture's square corners are cut to the
    // pane's rounded ones.
    painter.setClipPath(pane);
    painter.fillPath(pane, QColor(0, 0, 0, 102));
    if (!image_.isNull()) {
        // Fits the whole picture inside the pane and centres it. A 1920 by 1080 image in an 800 by
        // 300 pane scales to about 533 by 300, which leaves about 133 on the left and right and
        // nothing above or below.
        const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, image_);
    }
    if (unavailable_) {
        const QString label = QString::fromLatin1(kUnavailable);
        painter.setFont(textFont(TextStyle::body));
        const QSizeF textSize = painter.fontMetrics().size(Qt::TextSingleLine, label);
        // Adds 10 on each side of the text. A label of 120 by 17 gives a box of 140 by 37, and
        // half that height, 18.5, as radius rounds its ends fully.
        const QSizeF capsule(textSize.width() + 20, textSize.height() + 20);
        const QRectF box((width() - capsule.width()) / 2, (height() - capsule.height()) / 2, capsule.width(),
                         capsule.height());
        paintGlass(painter, box, box.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

// Checks what the constructor takes for granted and returns null when something is missing.
// Otherwise the new widget is a child of the sheet, which then owns it.
TrimStudio* TrimStudio::make(Studio& studio, QDialog& sheet, Options options) {
    auto snapshot = studio.currentGradeSnapshot();
    const auto& source = studio.source();
    // Written as !(duration > 0) so that a NaN duration is refused too, along with zero and
    // negative ones; duration <= 0 would let NaN through.
    if (!snapshot || !source || !(source->duration > 0) || !options.playback) return nullptr;
    return new TrimStudio(studio, std::move(*snapshot), *source, sheet, std::move(options));
}

// Lays out the controls first, then connects signals, then creates the tasks, and fills in all
// values with the closing refresh(). refresh() writes to nearly every control, so it must not run
// before they exist. The initialisers for edits_ read snapshot_ and source_, not the parameters,
// which have been moved from by then; this relies on those two members being declared before
// edits_.
TrimStudio::TrimStudio(Studio& studio, GradeSnapshot snapshot, Source source, QDialog& sheet, Options options)
    : QWidget(&sheet),
      studio_(studio),
      sheet_(sheet),
      snapshot_(std::move(snapshot)),
      source_(std::move(source)),
      playback_(std::move(options.playback)),
      edits_(source_.duration, source_.frameRate, snapshot_.frame.trim, studio.view().cursor()) {
    setObjectName(QStringLiteral("trimStudio"));
    // These act on the dialog, not on this widget, so the sheet opens at the ideal size and cannot
    // be shrunk below the minimum.
    sheet.setMinimumSize(kMinimumWidth, kMinimumHeight);
    sheet.resize(kIdealWidth, kIdealHeight);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(21, 21, 21, 21);
    stack->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("scissors"), QSize(20, 20), Qt::white, devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Trim clip"), this);
    title->setFont(textFont(TextStyle::title2, QFont::Bold));
    name_ = new ElidedLabel(Qt::ElideMiddle, this);
    name_->setText(text(snapshot_.frame.url.lastPathComponent()));
    name_->setColor(secondaryText());
    // With the Ignored policy a long file name does not widen the header; the label takes whatever
    // width is left and elides in the middle.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    kept_ = new QLabel(this);
    kept_->setFont(digitsFont(14, QFont::DemiBold));
    setTextColor(kept_, lensCyan());
    header->addWidget(symbol);
    header->addWidget(title);
    header->addWidget(name_, 1);
    header->addStretch(0);
    header->addWidget(kept_);
    stack->addLayout(header);

    // Preview and filmstrip.
    pane_ = new TrimPreviewPane(this);
    stack->addWidget(pane_, 1);
    filmstrip_ = new TrimFilmstrip(this);
    stack->addWidget(filmstrip_);

    // Transport row.
    auto* transport = new QHBoxLayout();
    // Builds one point's button, time label and stepper, and stores them in the members passed by
    // reference. The outer lambda may capture by reference because it is only called inside this
    // constructor; the slots within it copy which, as they run long after it has returned.
    const auto pointControls = [&](TrimEdits::Point which, const QString& title, const QString& help,
                                   const QString& stepperName, LensButton*& button, QLabel*& time,
                                   QWidget*& stepper) {
        auto* row = new QHBoxLayout();
        row->setSpacing(7);
        button = glassButton(title, this, ControlSize::small);
        button->setToolTip(help);
        time = new QLabel(this);
        time->setFont(digitsFont(12));
        setTextColor(time, lensCyan());
        stepper = makeStepper(stepperName, this, [this, which](int direction) { stepPoint(which, direction); });
        row->addWidget(button);
        row->addWidget(time);
        row->addWidget(stepper);
        // Button and shortcut both end in markPoint(), so they cannot drift apart.
        connect(button, &LensButton::clicked, this, [this, which] { markPoint(which); });
        return row;
    };
    transport->addLayout(pointControls(TrimEdits::Point::in, QStringLiteral("Set in"),
                                       QStringLiteral("Start on this frame  I"), QStringLiteral("Move in point"),
                                       setIn_, inTime_, inStepper_));
    transport->addStretch(1);
    play_ = new LensButton(this);
    play_->setFramed(true);
    play_->setIconOnly(true);
    play_->setFocusPolicy(Qt::NoFocus);
    play_->setToolTip(QStringLiteral("Play trimmed range  Space"));
    connect(play_, &LensButton::clicked, this, &TrimStudio::togglePlay);
    current_ = new QLabel(this);
    current_->setFont(digitsFont(12));
    setTextColor(current_, Qt::white);
    sound_ = new QToolButton(this);
    sound_->setAutoRaise(true);
    sound_->setFixedSize(22, 22);
    sound_->setIconSize(QSize(15, 15));
    sound_->setFocusPolicy(Qt::NoFocus);
    sound_->setToolTip(QStringLiteral("Toggle preview sound"));
    connect(sound_, &QToolButton::clicked, this, [this] { playback_->setMuted(!playback_->muted()); });
    transport->addWidget(play_);
    transport->addSpacing(8);
    transport->addWidget(current_);
    transport->addSpacing(4);
    transport->addWidget(sound_);
    transport->addStretch(1);
    transport->addLayout(pointControls(TrimEdits::Point::out, QStringLiteral("Set out"),
                                       QStringLiteral("End after this frame  O"), QStringLiteral("Move out point"),
                                       setOut_, outTime_, outStepper_));
    stack->addLayout(transport);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    stack->addWidget(divider);

    // Action row.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    fullClip_ = glassButton(QStringLiteral("Full clip"), this, ControlSize::large);
    connect(fullClip_, &LensButton::clicked, this, &TrimStudio::fullClip);
    auto* note = new QLabel(QStringLiteral("Applies to A and B. Your original stays intact."), this);
    note->setFont(systemFont(13));
    setTextColor(note, secondaryText());
    cancel_ = glassButton(QStringLiteral("Cancel"), this, ControlSize::large);
    // reject() makes the dialog emit finished, which runs closing(); nothing needs undoing,
    // because the edits live only in edits_.
    connect(cancel_, &LensButton::clicked, &sheet_, &QDialog::reject);
    apply_ = new LensButton(QStringLiteral("Apply trim"), this);
    applyLensButtonStyle(*apply_, false);
    apply_->setControlSize(ControlSize::large);
    apply_->setFocusPolicy(Qt::NoFocus);
    connect(apply_, &LensButton::clicked, this, &TrimStudio::applyTrim);
    actions->addWidget(fullClip_);
    actions->addWidget(note);
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addWidget(apply_);
    stack->addLayout(actions);

    // The sheet's keys; Escape is the dialog's own cancel.
    sheetKey(sheet_, QKeySequence(Qt::Key_I), [this] { markPoint(TrimEdits::Point::in); });
    sheetKey(sheet_, QKeySequence(Qt::Key_O), [this] { markPoint(TrimEdits::Point::out); });
    sheetKey(sheet_, QKeySequence(Qt::Key_Space), [this] { togglePlay(); });
    // Qt reports the main Return key and the keypad's Enter as different keys, so each gets a
    // shortcut.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        sheetKey(sheet_, QKeySequence(key), [this] {
            // A shortcut fires even when the Apply button is disabled, so the condition that
            // enables the button is tested again here.
            if (canApply()) applyTrim();
        });

    // The filmstrip reports gestures only. The new marks come back to it through refresh(), so it
    // shows what edits_ accepted and not the raw mouse position.
    connect(filmstrip_, &TrimFilmstrip::scrubbed, this,
            [this](double fraction) { edit([&] { edits_.scrub(fraction, displayFraction()); }); });
    connect(filmstrip_, &TrimFilmstrip::handleDragged, this, [this](TrimEdits::Point which, double translation) {
        edit([&] { edits_.dragPoint(which, translation, displayFraction()); });
    });
    connect(filmstrip_, &TrimFilmstrip::handleReleased, this, [this](TrimEdits::Point) {
        edits_.endDrag();
        refresh();
    });
    connect(filmstrip_, &TrimFilmstrip::handleStepped, this,
            [this](TrimEdits::Point which, int direction) { stepPoint(which, direction); });

    // With this as context, Qt drops these connections when the widget is destroyed, so no signal
    // reaches a deleted TrimStudio.
    connect(playback_.get(), &Playback::changed, this, [this] { refresh(); });
    connect(&studio_, &Studio::changed, this, [this] { refresh(); });
    connect(&studio_.view(), &ViewState::changed, this, [this] { refresh(); });
    // A finished dialog may exist for a while before it is deleted, so playback and reading end
    // here without waiting for the destructor.
    connect(&sheet_, &QDialog::finished, this, [this] { closing(); });

    TrimTasks::Host host;
    host.playhead = [this] { return edits_.playhead(); };
    host.changed = [this] { refresh(); };
    // Moving this out is fine although options.playback was moved earlier, as they are separate
    // members.
    host.makeReader = std::move(options.makeReader);
    std::optional<pixel::Bitmap> shown;
    // Copies the picture the studio is showing and hands it to the tasks; without a studio preview
    // it stays empty.
    if (studio_.preview()) shown = *studio_.preview();
    tasks_ = std::make_unique<TrimTasks>(studio_.main(), snapshot_, source_, std::move(shown), std::move(host));
    // Started only after tasks_ is assigned, so a change reported from here on finds it set in
    // refresh().
    tasks_->loadFilmstrip();
    refresh();
}

TrimStudio::~TrimStudio() { closing(); }

// Can be reached from the finished signal and again from the destructor; closed_ lets only the
// first call through. It also makes togglePlay() and applyTrim() do nothing and keeps refresh()
// from requesting further previews.
void TrimStudio::closing() {
    if (closed_) return;
    closed_ = true;
    tasks_->cancel();
    // Comes before the player stops, so the position is read while it still plays, and a finish
    // callback arriving during stop() finds playing() false and returns.
    edits_.stopPlaying(displayFraction());
    playback_->stop();
}

// edits_ is not given the player, so callers pass this position in with each call that depends on
// it.
double TrimStudio::displayFraction() const { return playback_->displayPosition(); }

// The answer can change without any edit here, when the studio's grade moves away from the
// snapshot; the studio's changed signal leads to refresh(), which evaluates this again.
bool TrimStudio::canApply() const { return edits_.canApply(studio_.isGradeSnapshotCurrent(snapshot_)); }

template <class Edit>
void TrimStudio::edit(Edit&& change) {
    // The state before the change is needed to spot the switch from playing to not playing. If an
    // edit leaves playback running, or nothing was playing, the player is not touched.
    const bool wasPlaying = edits_.playing();
    change();
    if (wasPlaying && !edits_.playing()) playback_->stop();
    refresh();
}

void TrimStudio::markPoint(TrimEdits::Point which) {
    edit([&] { edits_.markPoint(which, displayFraction()); });
}

// The stepper passes -1 for its minus button and 1 for its plus button.
void TrimStudio::stepPoint(TrimEdits::Point which, int direction) {
    edit([&] { edits_.stepPoint(which, direction, displayFraction()); });
}

void TrimStudio::fullClip() {
    edit([&] { edits_.fullClip(displayFraction()); });
}

void TrimStudio::stopPlaying() {
    edit([&] { edits_.stopPlaying(displayFraction()); });
}

// Pauses if edits_ says it is playing, otherwise starts the player on the range as currently
// marked, saved or not.
void TrimStudio::togglePlay() {
    if (closed_) return;
    if (edits_.playing()) {
        stopPlaying();
        return;
    }
    const double start = edits_.startPlaying();
    Frame frame = snapshot_.frame;
    // Only this copy of the frame gets the edited range; snapshot_ is const and keeps the trim the
    // sheet opened with.
    frame.trim = edits_.range();
    // Grade and library come from the snapshot, so later grade changes in the studio do not show
    // in this playback. Each call of the lambda returns a copy, but the library is held by shared
    // pointer and is not duplicated.
    auto grade = std::make_shared<Playback::FrameGrade>();
    grade->grade = snapshot_.frame.grade;
    grade->library = std::make_shared<const Engine::CubeLibrary>(snapshot_.library);
    playback_->start(
        frame, source_, [grade] { return *grade; },
        [this](std::optional<std::string> message) {
            // A callback that arrives after a pause or after closing is ignored, so it can neither
            // stop anything again nor raise an alert.
            if (!edits_.playing()) return;
            stopPlaying();
            // No message means playback ended without an error, so nothing is shown.
            if (message) showFailure(std::move(message));
        },
        start);
    refresh();
}

// Relies on its callers for the canApply() test: refresh() keeps the button disabled while it is
// false, and the Return shortcut checks it first.
void TrimStudio::applyTrim() {
    if (closed_) return;
    // Playback ends before saving, so on failure the sheet is left stopped with its marks in
    // place.
    edit([&] { edits_.stopPlaying(displayFraction()); });
    try {
        studio_.saveTrim(edits_.range(), snapshot_);
    } catch (const Problem& problem) {
        showFailure(problem.what());
        // The sheet stays open after a failure, and the user can try again or cancel.
        return;
    }
    // Accepting emits finished, so closing() runs from here as well.
    sheet_.accept();
}

// At most one alert exists. A first message opens a box; a second one arriving while it is open
// replaces its text instead of stacking another box; an empty message clears failure_ and opens
// nothing.
void TrimStudio::showFailure(std::optional<std::string> message) {
    failure_ = std::move(message);
    if (!failure_ || alert_) {
        if (alert_ && failure_) alert_->setInformativeText(text(*failure_));
        return;
    }
    alert_ = new QMessageBox(&sheet_);
    alert_->setWindowModality(Qt::WindowModal);
    alert_->setWindowTitle(QStringLiteral("Trim clip"));
    alert_->setText(QStringLiteral("Trim clip"));
    alert_->setInformativeText(text(*failure_));
    alert_->setStandardButtons(QMessageBox::Ok);
    connect(alert_, &QMessageBox::finished, this, [this] {
        // However it is dismissed, the failure is cleared.
        failure_.reset();
        // Deleted later, not at once, because the box is still emitting the signal that runs this
        // slot.
        alert_->deleteLater();
        alert_ = nullptr;
    });
    // open() returns immediately, unlike exec(), so callers continue while the alert is showing.
    alert_->open();
}

// Safe to repeat at any time once the controls exist, as it derives everything from edits_, the
// player, the studio and the tasks.
void TrimStudio::refresh() {
    // Read once, so the time label and the filmstrip's playhead show the same moment.
    const double now = edits_.currentTime(displayFraction());
    kept_->setText(text(trimTimecode(edits_.keptLength()) + " kept"));
    inTime_->setText(text(trimTimecode(edits_.inPoint())));
    outTime_->setText(text(trimTimecode(edits_.outPoint())));
    current_->setText(text(trimTimecode(now)));
    const bool playing = edits_.playing();
    play_->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play trimmed range"));
    sound_->setIcon(symbolIcon(playback_->muted() ? QStringLiteral("speaker.slash.fill")
                                                  : QStringLiteral("speaker.wave.2.fill")));
    apply_->setEnabled(canApply());
    filmstrip_->setMarks({edits_.duration(), edits_.inPoint(), edits_.outPoint(), now});
    // Signals are connected before tasks_ is created, so a refresh in between updates the controls
    // and skips the pictures.
    if (!tasks_) return;
    const TrimPictures& shown = tasks_->pictures();
    filmstrip_->setThumbnails(shown.thumbnails, shown.tileRevision);
    const auto& display = playback_->display();
    QImage picture;
    if (display.image) picture = pictureImage(*display.image);
    else if (shown.preview) picture = pictureImage(*shown.preview);
    // If neither source has an image, picture is null and clears the pane. The notice concerns the
    // still preview, so it is held back during playback.
    pane_->setPicture(picture, shown.unavailable && !playing);
    // Every refresh asks again for the frame at the playhead, which is how a scrub or step brings
    // in a new preview. After closing, no new read may start, as the tasks have been cancelled.
    if (!closed_)
        tasks_->loadPreview(edits_.playhead(), edits_.range(), edits_.previewTime(edits_.playhead()));
}

}  // namespace kelmo
