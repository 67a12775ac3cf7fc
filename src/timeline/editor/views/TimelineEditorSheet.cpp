/*
 * Builds the timeline editor's window and connects its widgets to one TimelineStudio, which holds
 * the editing state. Buttons and keys go through trigger(), which asks the control table before it
 * calls the editor. The editor announces changes, the announcements are gathered into one queued
 * refresh(), and that reads the state back into the widgets. Playback signals go from the player
 * to the strip, the viewer and the editor. File panels and alerts are opened here, since they need
 * a parent window. Closing runs through the editor too, so that edits are not dropped unasked.
 */
#include "timeline/editor/views/TimelineEditorSheet.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/PictureImage.h"
#include "ui/LensButton.h"
#include "ui/Popover.h"
#include "ui/RevealInFiles.h"
#include "ui/SheetAlert.h"
#include "ui/SheetRegistry.h"
#include "ui/Spinner.h"
#include "delivery/views/ExportShareButton.h"
#include "platform/core/FreedMemory.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/qt/audio/QtAudioOutput.h"
#include "studio/Studio.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/editor/views/FirstFitLabel.h"
#include "timeline/editor/views/PlayerPreview.h"
#include "timeline/editor/views/StudioTimelineHost.h"
#include "timeline/editor/views/TimelineExportPopover.h"
#include "timeline/editor/views/TimelineOpenPanels.h"
#include "timeline/editor/views/TimelineViewer.h"
#include "engine/develop/FramingGeometry.h"
#include "timeline/player/views/TimelineMixer.h"
#include "timeline/strip/StripPlayhead.h"
#include "timeline/strip/views/TimelineHandles.h"
#include "timeline/strip/views/TimelineInspector.h"
#include "timeline/strip/views/TimelineLayerRow.h"
#include "timeline/strip/views/TimelineMovieChooser.h"
#include "timeline/strip/views/TimelineStrip.h"

namespace kelmo {

namespace {
using C = TimelineControl;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The editor's slow work runs on threads of its own, which may block (probing,
// analysing, writing a movie) without holding up the shared pool; they outlive every
// window, so an export left running by a closed window still ends and cleans up.
Executor& editorWorker() {
    // Both objects are made at the first call and shared by all timeline windows. The pool is
    // deliberately left allocated, and the queue's width equals the pool's three threads.
    static ThreadPool* pool = new ThreadPool(3);
    static std::shared_ptr<QueueExecutor> queue = QueueExecutor::concurrent("Kelmo.timeline.editor", 3, *pool);
    return *queue;
}

QWidget* divider(Qt::Orientation orientation, int length, QWidget* parent) {
    return separatorLine(orientation, parent, length);
}

// The button takes its text, icon, tip and enabled state from the action, so refresh() only has to
// update actions. Without focus it cannot swallow Space or take the keys from the strip.
QToolButton* toolButton(QAction* action, QWidget* parent, bool textBeside = true) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(textBeside ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

// The black veil over the whole sheet while a movie is written.
class Dimming : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128)); }
};

// A label's text, set only when it differs: a new text lays the window out again.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// A time readout's text in a label exactly as wide as that many digits can be, each
// counted as the font's widest: the label sits close to its neighbour, and the time
// changing with playback changes its text alone, never the layout.
// The width is measured again only when the text's shape (its digits as 0) changes,
// not at every frame of playback.
void setTimeText(QLabel* label, const QString& text) {
    // The shape of "01:23" is "00:00", so the label is measured again when the time gains a digit,
    // but not while the digits merely count.
    QString shape = text;
    for (QChar& c : shape)
        if (c.isDigit()) c = QLatin1Char('0');
    // The last measured shape is kept on the label itself as a dynamic property, so each readout
    // remembers its own.
    static const char* const kShape = "timeShape";
    if (label->property(kShape).toString() != shape) {
        label->setProperty(kShape, shape);
        const QFontMetrics metrics = label->fontMetrics();
        int width = 0;
        // Digits may differ in width in a proportional font. Each is tried in every place, "11:11"
        // and then "22:22" for example, and the widest result becomes the fixed width.
        for (char digit = '0'; digit <= '9'; ++digit) {
            QString widest = shape;
            widest.replace(QLatin1Char('0'), QLatin1Char(digit));
            width = std::max(width, metrics.horizontalAdvance(widest));
        }
        label->setFixedWidth(width);
    }
    setText(label, text);
}

}  // namespace

// The mixer's edits, handed to the editor's commands.
class EditorMixerHost final : public TimelineMixerHost {
public:
    // Finding a missing recording needs a file panel, so that request goes to the sheet through a
    // function while the other edits go straight to the editor.
    EditorMixerHost(TimelineStudio& editor, std::function<void(const Url&)> locate)
        : editor_(editor), locate_(std::move(locate)) {}
    void applyMix(const TimelineMix& mix, bool pushUndo) override {
        // The editor takes the master level last, after the undo flag.
        editor_.applyMix(mix.levels, mix.sounds, pushUndo, mix.master);
    }
    void toggleSolo() override { editor_.toggleSolo(); }
    void toggleMute() override { editor_.toggleMute(); }
    void detachAudio() override { editor_.detachAudio(); }
    void cutToBeat() override { editor_.trimToBeats(); }
    void soundAction(const TimelineDraft::SoundAction& action) override { editor_.applySoundAction(action); }
    void reconnect(const Url& recording) override { locate_(recording); }
    void close() override { editor_.closeMixer(); }

private:
    TimelineStudio& editor_;
    std::function<void(const Url&)> locate_;
};

// The strip moves the playhead through the player and tells the editor.
class EditorStripPlayhead final : public StripPlayhead {
public:
    EditorStripPlayhead(TimelinePlayer& player, TimelineStudio& editor) : player_(player), editor_(editor) {}
    double time() const override { return player_.time(); }
    bool playing() const override { return player_.playing(); }
    // Seeking and scrubbing stay separate calls on the player, but both must be followed by
    // playerChanged(), as the editor does not move the playhead itself here.
    void seek(double time) override {
        player_.seek(time);
        editor_.playerChanged();
    }
    void scrub(double time) override {
        player_.scrub(time);
        editor_.playerChanged();
    }
    void stopPlayback() override { player_.stopPlayback(); }
    void refreshStill() override { player_.refreshStill(); }

private:
    TimelinePlayer& player_;
    TimelineStudio& editor_;
};

namespace {
// Single keys act on the timeline only while no text field takes them.
bool textFieldHasFocus() {
    // The check goes by Qt class name, which also matches subclasses, so spin boxes of whole and
    // of decimal numbers are both covered by QAbstractSpinBox.
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus->inherits("QLineEdit") || focus->inherits("QAbstractSpinBox") ||
                     focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit"));
}
}  // namespace

// The order of construction matters: the preview wraps the player, the editor refers to host and
// preview, and the widgets refer to the editor. The first refresh() needs all of them, so it comes
// near the end.
TimelineEditorSheet::TimelineEditorSheet(Studio& studio, QDialog& sheet, MainExecutor& main, QWidget* parent)
    : QWidget(parent), studio_(studio), sheet_(sheet) {
    setObjectName(QStringLiteral("timelineEditor"));
    sheet_.setMinimumSize(kMinimumWidth, kMinimumHeight);
    sheet_.resize(kIdealWidth, kIdealHeight);
    // The sheet's Escape key and its close request belong to the dialog, not to this widget; the
    // filter lets eventFilter() see them first.
    sheet_.installEventFilter(this);
    setAcceptDrops(true);

    host_ = std::make_unique<StudioTimelineHost>(studio, &sheet_);
    TimelinePlayer::Options playing;
    playing.audio = std::make_shared<QtAudioOutput>();
    player_ = std::make_unique<TimelinePlayer>(main, playing);
    preview_ = std::make_unique<PlayerPreview>(*player_);
    TimelineStudio::Options options;
    // The editor gets a plain pointer to the worker, which is valid for as long as any window
    // because the worker is a static object.
    options.worker = &editorWorker();
    editor_ = std::make_unique<TimelineStudio>(*host_, *preview_, main, std::move(options));

    // Must run before the toolbars are built, since their buttons are made from these actions.
    buildActions();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(this);
    outer->addWidget(column_);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(divider(Qt::Horizontal, 0, column_));

    body_ = new QStackedWidget(column_);
    opening_ = new QWidget(body_);
    {
        auto* layout = new QVBoxLayout(opening_);
        layout->addStretch();
        auto* progress = new QWidget(opening_);
        progress->setObjectName(QStringLiteral("openingProgress"));
        auto* row = new QHBoxLayout(progress);
        row->addStretch();
        row->addWidget(new Spinner(16, progress));
        row->addWidget(new QLabel(QStringLiteral("Opening clips\u2026"), progress));
        row->addStretch();
        layout->addWidget(progress);
        layout->addStretch();
    }
    // Page 0 is the waiting page and the editing page added later is page 1; refresh() switches
    // between them by number.
    body_->addWidget(opening_);

    auto* editing = new QWidget(body_);
    auto* editingLayout = new QVBoxLayout(editing);
    editingLayout->setContentsMargins(0, 0, 0, 0);
    editingLayout->setSpacing(0);
    auto* work = new QHBoxLayout;
    work->setSpacing(0);
    // The QImage made here wraps the player's pixels without copying them, so it is valid only
    // while the player keeps that picture. A null image stands for no picture yet.
    viewer_ = new TimelineViewer(*editor_, [this] {
        const auto& image = player_->image();
        if (!image) return QImage();
        return QImage(reinterpret_cast<const uchar*>(image->data()), image->width(), image->height(),
                      image->rowBytes(), QImage::Format_RGBA8888);
    }, editing);
    connect(viewer_, &TimelineViewer::locateRequested, this, [this] { locate(); });
    // The side panel opening or the window resizing moves the canvas after a refresh placed the handles.
    connect(viewer_, &TimelineViewer::resized, this, [this] { placeHandles(); });
    work->addWidget(viewer_, 1);
    side_ = new QStackedWidget(editing);
    // The side pages are known by their number in refresh(): this empty one is 0, the mixer 1 and
    // the inspector's slot 2. A page added in between would shift them.
    side_->addWidget(new QWidget(side_));
    mixerHost_ = std::make_unique<EditorMixerHost>(*editor_, [this](const Url& recording) { locate(recording); });
    mixer_ = new TimelineMixer(main, *mixerHost_, side_);
    // The slot starts empty; showInspector() fills it the first time the canvas panel has
    // something to show.
    inspectorSlot_ = new QWidget(side_);
    new QVBoxLayout(inspectorSlot_);
    inspectorSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    side_->addWidget(mixer_);
    side_->addWidget(inspectorSlot_);
    // The handles are a child of the viewer, so the canvas rectangle in placeHandles() is in their
    // parent's coordinates.
    handles_ = new TimelineHandles(viewer_);
    handles_->hide();
    // The flag passed with each pose becomes the editor's record argument, so changes flagged as
    // first are recorded and the rest of a drag is applied without it.
    handles_->setOnChange([this](const LayerPose& pose, bool first) { editor_->applyHandlePose(pose, first); });
    auto* sideDivider = divider(Qt::Vertical, 0, editing);
    sideDivider->setObjectName(QStringLiteral("sideDivider"));
    work->addWidget(sideDivider);
    work->addWidget(side_);
    editingLayout->addLayout(work, 1);
    editingLayout->addWidget(buildTransport());
    editingLayout->addWidget(divider(Qt::Horizontal, 0, editing));
    editingLayout->addWidget(buildEditToolbar());
    auto* stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(12, 0, 12, 0);
    // The strip receives a plain pointer to this adapter, so the sheet holds on to it in a member.
    stripPlayhead_ = std::make_unique<EditorStripPlayhead>(*player_, *editor_);
    strip_ = new TimelineStrip(main, editing);
    strip_->setPlayer(stripPlayhead_.get());
    strip_->setLibrary(host_->library());
    strip_->setLayerRowFactory(makeTimelineLayerRow);
    {
        // The strip does not change the draft itself: each callback names an edit or a selection,
        // the editor applies it, and the result comes back through refreshStrip().
        TimelineStudio* e = editor_.get();
        strip_->setCallbacks({
            .selectSound = [e](const Uuid& id) { e->selectSound(id); },
            .soundChange = [e](const TimelineSound& sound) { e->updateSound(sound); },
            .cutAction = [e](const TimelineDraft::Action& action, std::size_t index) { e->applyCutAction(action, index); },
            .selectLayer = [e](const std::optional<Uuid>& id) { e->selectLayer(id); },
            .layerChange = [e](const VideoLayer& layer) { e->updateLayer(layer); },
            .peekChanged = [e](const std::optional<TimelinePeek>& peek) { e->setPeek(peek); },
            .selectedSoundChanged = [e](const std::optional<Uuid>& id) { e->setSelectedSound(id); },
        });
    }
    stripRow->addWidget(strip_);
    editingLayout->addLayout(stripRow);
    editingLayout->addWidget(buildHintBar());
    body_->addWidget(editing);
    column->addWidget(body_, 1);

    // The veil and the export card are children of the sheet and not of column_. That lets
    // refresh() disable the whole column during an export while the card's own controls still
    // answer.
    dimming_ = new Dimming(this);
    dimming_->hide();
    card_ = new TimelineExportCard(*editor_, this);
    card_->hide();
    popover_ = new TimelineExportPopover(*editor_, this);
    chooser_ = new Popover(this);
    chooser_->setObjectName(QStringLiteral("clipChooser"));
    new QVBoxLayout(chooser_);
    chooser_->layout()->setContentsMargins(12, 12, 12, 12);  // the list clear of the panel's edge
    // The chooser can be hidden without a call from here, so its Hide event is watched to keep the
    // editor's flag right.
    chooser_->installEventFilter(this);

    // The strip gets the new time directly, so the playhead follows playback without waiting for
    // the queued refresh.
    connect(player_.get(), &TimelinePlayer::timeChanged, this, [this](double time) {
        strip_->playerTimeChanged(time);
        editor_->playerChanged();
    });
    connect(player_.get(), &TimelinePlayer::playingChanged, this, [this] { editor_->playerChanged(); });
    connect(player_.get(), &TimelinePlayer::issueChanged, this, [this] { editor_->playerChanged(); });
    connect(player_.get(), &TimelinePlayer::imageChanged, this, [this] { viewer_->refresh(); });
    // A command may change several things in turn; the window reads them once, when
    // the command has returned.
    editor_->setChangeHandler([this] {
        // If one command announces three changes, the first queues a call and the other two return
        // here, so the window is refreshed once.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the refresh and not after it, so a change announced while refreshing
            // queues another pass and is not lost.
            refreshQueued_ = false;
            refresh();
        }, Qt::QueuedConnection);
    });
    editor_->setDismissHandler([this] {
        // Set before reject(), so that a queued refresh does nothing and the event filter no
        // longer refuses a close.
        closed_ = true;
        sheet_.reject();
    });
    // The finished signal comes however the dialog ends, so the editor is shut down here too. The
    // destructor calls tearDown() again, so that method must bear a second call.
    connect(&sheet_, &QDialog::finished, this, [this] {
        closed_ = true;
        editor_->tearDown();
    });
    // Shows the waiting page at once; prepareDraft() then opens the clips, and its announcements
    // bring the later refreshes.
    refresh();
    editor_->prepareDraft();
}

TimelineEditorSheet::~TimelineEditorSheet() {
    // Removed before tearDown(), so that nothing announced during the shutdown reaches a window
    // being destroyed.
    editor_->setChangeHandler({});
    editor_->tearDown();
    // Once the window and its player, strip and caches are gone (their work waited
    // for), the pictures and decoders they freed go back to the system.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { returnFreedMemory(); });
}

void TimelineEditorSheet::buildActions() {
    // An action's place in the array is its TimelineControl value. The control table uses the same
    // index, so one number finds both the action and its state.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        auto* action = new QAction(this);
        const C control = C(i);
        connect(action, &QAction::triggered, this, [this, control] { trigger(control); });
        // Added to the dialog and not only to a button, so a shortcut works wherever the focus is
        // in the sheet, even for a control that has no tool button.
        sheet_.addAction(action);
        actions_[i] = action;
    }
    // Delete and Backspace both remove.
    backspace_ = new QAction(this);
    // Has an action of its own because refresh() sets a single shortcut from the table on each
    // regular action, which would replace a second key.
    backspace_->setShortcut(QKeySequence(Qt::Key_Backspace));
    connect(backspace_, &QAction::triggered, this, [this] { trigger(C::remove); });
    sheet_.addAction(backspace_);
}

// The one way in for buttons, menu actions and keys alike, so the rules below hold whichever was
// used.
void TimelineEditorSheet::trigger(TimelineControl control) {
    // The table is worked out anew and not taken from shown_, because the refresh is queued: a
    // second click may arrive while a button still looks enabled.
    const ControlTable table = timelineControls(*editor_);
    if (!table[std::size_t(control)].enabled) return;
    // These controls have keys that also mean something in a text field, such as Space, the arrows
    // or Delete. Commands outside this list are not held back by a focused field.
    const bool singleKey = control == C::previousFrame || control == C::nextFrame || control == C::playPause ||
                           control == C::mute || control == C::remove;
    if (singleKey && textFieldHasFocus()) return;
    using S = TimelineStudio::SelectionCommand;
    TimelineStudio& e = *editor_;
    switch (control) {
        case C::canvas: e.toggleCanvas(); break;
        case C::mixer: e.toggleMixer(); break;
        case C::undo: e.undoRedo(false); break;
        case C::redo: e.undoRedo(true); break;
        case C::cancel: e.cancelEditing(); break;
        case C::done: e.keepTimeline(); break;
        case C::exportMovie: e.openExport(); break;
        case C::goToStart: e.goToStart(); break;
        case C::previousFrame: e.stepFrames(-1); break;
        case C::playPause: e.togglePlayback(); break;
        case C::nextFrame: e.stepFrames(1); break;
        case C::nextClip: e.goToNextClip(); break;
        case C::addClip: e.openClipChooser(); break;
        // Goes to the sheet and not to the editor, because the files must be asked for in a panel
        // first.
        case C::addAudio: chooseAudio(); break;
        case C::cancelImport: e.cancelImport(); break;
        case C::split: e.applyToSelection(S::split); break;
        case C::duplicate: e.applyToSelection(S::duplicate); break;
        case C::mute: e.applyToSelection(S::mute); break;
        case C::remove: e.applyToSelection(S::remove); break;
        case C::zoomOut: e.zoomOut(); break;
        case C::fit: e.zoomToFit(); break;
        case C::zoomIn: e.zoomIn(); break;
        // The number of controls, not a control; it is listed so that the switch covers the whole
        // enumeration.
        case C::count: break;
    }
}

QWidget* TimelineEditorSheet::buildToolbar() {
    auto* bar = new QWidget(column_);
    bar->setObjectName(QStringLiteral("toolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(bar);
    icon->setPixmap(symbolPixmap(QStringLiteral("film.stack"), QSize(20, 20), Qt::white, devicePixelRatioF()));
    titleLabel_ = new QLabel(QStringLiteral("Timeline"), bar);
    titleLabel_->setFont(textFont(TextStyle::title2, QFont::DemiBold));
    // The title keeps its own width, so that when space is short it is the summary beside it that
    // gives way.
    titleLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    summary_ = new FirstFitLabel(bar);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setFont(font());
    summary_->setColor(secondaryText());
    row->addWidget(icon);
    row->addWidget(titleLabel_);
    // The stretch gives the summary the space that is left, and its label then picks the longest
    // wording that the sheet lists first and that fits.
    row->addWidget(summary_, 1);
    // The two panel toggles read in the highlight colour while their panel shows.
    for (C toggle : {C::canvas, C::mixer}) {
        // Must be set before the first refresh(), which passes the checked state only to actions
        // that are checkable.
        action(toggle)->setCheckable(true);
        QToolButton* button = toolButton(action(toggle), bar);
        button->setStyleSheet(QStringLiteral("QToolButton:checked { color: rgb(42,191,255); background: transparent; "
                                             "border: none; }"));
        row->addWidget(button);
    }
    row->addWidget(toolButton(action(C::undo), bar, false));
    row->addWidget(toolButton(action(C::redo), bar, false));
    row->addWidget(divider(Qt::Vertical, 18, bar));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    cancel->setFocusPolicy(Qt::NoFocus);
    // Cancel is a plain button without a default action; going through trigger() still applies the
    // table's enabled check at the click.
    connect(cancel, &QPushButton::clicked, this, [this] { trigger(C::cancel); });
    auto* done = new QPushButton(QStringLiteral("Done"), bar);
    done->setObjectName(QStringLiteral("done"));
    done->setFocusPolicy(Qt::NoFocus);
    connect(done, &QPushButton::clicked, this, [this] { trigger(C::done); });
    // Done is a plain button as well, so it copies its enabled state and tip from the action
    // whenever refresh() changes that action.
    connect(action(C::done), &QAction::changed, done, [done, this] {
        done->setEnabled(action(C::done)->isEnabled());
        done->setToolTip(action(C::done)->toolTip());
    });
    exportButton_ = new LensButton(QStringLiteral("Export movie"), bar);
    exportButton_->setObjectName(QStringLiteral("exportMovie"));
    exportButton_->setSymbol(QStringLiteral("square.and.arrow.up"));
    exportButton_->setLabelFrame(4);
    exportButton_->setFont(textFont(TextStyle::body, QFont::DemiBold));
    exportButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exportButton_->setFocusPolicy(Qt::NoFocus);
    // This button is not bound to its action either; refresh() sets its enabled state by hand.
    connect(exportButton_, &QAbstractButton::clicked, this, [this] { trigger(C::exportMovie); });
    row->addWidget(cancel);
    row->addWidget(done);
    row->addWidget(exportButton_);
    return bar;
}

QWidget* TimelineEditorSheet::buildTransport() {
    transport_ = new QWidget(column_);
    transport_->setObjectName(QStringLiteral("transport"));
    transport_->setFixedHeight(49);
    auto* grid = new QGridLayout(transport_);
    grid->setContentsMargins(20, 0, 20, 0);
    auto* readout = new QHBoxLayout;
    readout->setSpacing(14);
    time_ = new QLabel(transport_);
    time_->setObjectName(QStringLiteral("time"));
    time_->setFont(textFont(TextStyle::body, QFont::Medium));
    duration_ = new QLabel(transport_);
    duration_->setObjectName(QStringLiteral("duration"));
    duration_->setFont(font());
    duration_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    clipName_ = new QLabel(transport_);
    clipName_->setObjectName(QStringLiteral("clipName"));
    clipName_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name()));
    clipName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed sizes: the readout changes with every frame of playback, and a label of
    // fixed size changes without laying the window out again.
    time_->setFixedHeight(time_->fontMetrics().height());
    duration_->setFixedHeight(duration_->fontMetrics().height());
    // Gives both labels a text and a fixed width before the first draft arrives, so the row has
    // its final shape from the start.
    setTimeText(time_, QString::fromStdString(TimelineDraft::timecode(0, true)));
    setTimeText(duration_, QStringLiteral("/  ") + time_->text());
    // The width of 200 is used again in refresh() to shorten the clip's name, so the two numbers
    // must change together.
    clipName_->setFixedSize(200, clipName_->fontMetrics().height());
    readout->addWidget(time_);
    readout->addWidget(duration_);
    readout->addStretch();
    readout->addWidget(clipName_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    buttons->addStretch();
    for (C c : {C::goToStart, C::previousFrame, C::playPause, C::nextFrame, C::nextClip}) {
        if (c != C::playPause) {
            buttons->addWidget(toolButton(action(c), transport_, false));
            continue;
        }
        // Play or pause in the program's button style, a circle as the trim studio's.
        playButton_ = new LensButton(transport_);
        playButton_->setObjectName(QStringLiteral("playPause"));
        playButton_->setFramed(true);
        playButton_->setIconOnly(true);
        playButton_->setFixedSize(32, 32);
        playButton_->setFocusPolicy(Qt::NoFocus);
        connect(playButton_, &QAbstractButton::clicked, this, [this] { trigger(C::playPause); });
        buttons->addWidget(playButton_);
    }
    buttons->addStretch();
    // Both rows share one grid cell on purpose: the buttons are centred on the full width of the
    // bar, however wide the time readout becomes.
    grid->addLayout(readout, 0, 0);
    grid->addLayout(buttons, 0, 0);
    return transport_;
}

QWidget* TimelineEditorSheet::buildEditToolbar() {
    editToolbar_ = new QWidget(column_);
    editToolbar_->setObjectName(QStringLiteral("editToolbar"));
    auto* row = new QHBoxLayout(editToolbar_);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(8);
    // Kept in a member because the clip chooser opens at this button.
    addClipButton_ = toolButton(action(C::addClip), editToolbar_);
    row->addWidget(addClipButton_);
    // Spinner and cancel button share one container, so a single visibility call in refresh()
    // shows both while an import runs.
    importProgress_ = new QWidget(editToolbar_);
    {
        auto* layout = new QHBoxLayout(importProgress_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Spinner(16, importProgress_));
        layout->addWidget(toolButton(action(C::cancelImport), importProgress_));
    }
    row->addWidget(importProgress_);
    row->addWidget(toolButton(action(C::addAudio), editToolbar_));
    row->addWidget(divider(Qt::Vertical, 17, editToolbar_));
    for (C c : {C::split, C::duplicate, C::mute}) row->addWidget(toolButton(action(c), editToolbar_));
    row->addWidget(toolButton(action(C::remove), editToolbar_, false));
    row->addStretch();
    row->addWidget(toolButton(action(C::zoomOut), editToolbar_, false));
    row->addWidget(toolButton(action(C::fit), editToolbar_));
    row->addWidget(toolButton(action(C::zoomIn), editToolbar_, false));
    return editToolbar_;
}

QWidget* TimelineEditorSheet::buildHintBar() {
    auto* bar = new QWidget(column_);
    bar->setObjectName(QStringLiteral("hintBar"));
    bar->setFixedHeight(33);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    const QString secondary = QStringLiteral("color: %1;").arg(secondaryText().name());

    // The three parts of the bar exist from the start and refresh() shows or hides them by the
    // kind of hint, so no widgets are created while editing.
    exportedRow_ = new QWidget(bar);
    {
        auto* layout = new QHBoxLayout(exportedRow_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(exportedRow_);
        icon->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), QSize(14, 14), lensCyan(),
                                     devicePixelRatioF()));
        auto* label = new QLabel(QStringLiteral("Movie exported"), exportedRow_);
        label->setStyleSheet(QStringLiteral("color: rgb(42,191,255);"));
        auto* share = new ExportShareButton(exportedRow_);
        share->setObjectName(QStringLiteral("share"));
        share->setControlSize(ControlSize::small);
        auto* show = new QPushButton(QStringLiteral("Show in Files"), exportedRow_);
        show->setObjectName(QStringLiteral("showInFiles"));
        show->setFlat(true);
        connect(show, &QPushButton::clicked, this, [this] {
            // Read at the click and checked, since starting another export clears the address.
            if (editor_->exportedURL()) revealInFiles(*editor_->exportedURL());
        });
        layout->addWidget(icon);
        layout->addWidget(label);
        layout->addWidget(share);
        layout->addWidget(show);
    }
    soloRow_ = new QWidget(bar);
    {
        auto* layout = new QHBoxLayout(soloRow_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stop = new QPushButton(QStringLiteral("Stop solo"), soloRow_);
        stop->setFlat(true);
        connect(stop, &QPushButton::clicked, this, [this] { editor_->toggleSolo(); });
        layout->addWidget(stop);
    }
    hint_ = new QLabel(bar);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setStyleSheet(secondary);
    hint_->setFont(textFont(TextStyle::callout));
    // With an ignored width a long hint cannot force the window wider; refresh() shortens the text
    // to the width the label has been given.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* keys = new QLabel(qs(kHintShortcuts), bar);
    keys->setStyleSheet(secondary);
    keys->setFont(textFont(TextStyle::callout));
    row->addWidget(exportedRow_);
    row->addWidget(soloRow_);
    row->addWidget(hint_, 1);
    row->addWidget(keys);
    return bar;
}

// Brings all widgets in line with the editor's present state, and may run at any time. Costly
// parts compare with what was last shown and are skipped when equal. It must stay free of edits to
// the draft, as it runs after every announcement.
void TimelineEditorSheet::refresh() {
    // After the dialog has ended the editor is being shut down, so a refresh still in the queue
    // must not read it or open alerts.
    if (closed_) return;
    TimelineStudio& e = *editor_;
    const ControlTable table = timelineControls(e);
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const ControlState& s = table[i];
        // Only what changed: every change of an action relays out its buttons.
        if (shown_ && (*shown_)[i] == s) continue;
        QAction* a = actions_[i];
        a->setText(qs(s.label));
        // An action whose state names no symbol keeps the icon it already has.
        if (!s.symbol.empty()) a->setIcon(icon(s.symbol, s.checked));
        a->setToolTip(qs(s.help.empty() ? s.label : s.help));
        a->setShortcut(QKeySequence(qs(s.shortcut)));
        a->setEnabled(s.enabled);
        a->setVisible(s.shown);
        if (a->isCheckable()) a->setChecked(s.checked);
    }
    // Stored after the loop, since each action is compared with the previous table. On the first
    // pass shown_ is empty and all actions are set.
    shown_ = table;
    // The extra Backspace action is outside the table and copies the state of remove.
    backspace_->setEnabled(table[std::size_t(C::remove)].enabled);
    exportButton_->setEnabled(table[std::size_t(C::exportMovie)].enabled);
    const ControlState& play = table[std::size_t(C::playPause)];
    // The round button has no default action, so its symbol, tip, name and state are copied by
    // hand, without the comparison made above.
    playButton_->setSymbol(qs(play.symbol));
    playButton_->setToolTip(qs(play.help.empty() ? play.label : play.help));
    playButton_->setAccessibleName(qs(play.label));  // the button shows its symbol alone
    playButton_->setEnabled(play.enabled);

    QStringList candidates;
    for (const std::string& c : summaryCandidates(e)) candidates << qs(c);
    summary_->setCandidates(candidates);

    body_->setCurrentIndex(e.draft() ? 1 : 0);
    opening_->setVisible(!e.draft());
    // If opening ends in an alert there is still no draft: the page stays, but its spinner goes,
    // so it does not seem to be working behind the message.
    opening_->findChild<QWidget*>(QStringLiteral("openingProgress"))->setVisible(!e.alertMessage());
    if (e.draft()) {
        viewer_->refresh();
        // Picks the side page. The canvas inspector needs a target at the playhead as well as its
        // flag; where there is none the panel is hidden, unless the mixer is showing.
        int side = 0;
        if (e.showsCanvas() && e.draft()->target(e.player().time(), e.selectedLayer()))
            side = 2;
        else if (e.showsMixer())
            side = 1;
        side_->setCurrentIndex(side);
        side_->setVisible(side != 0);
        findChild<QWidget*>(QStringLiteral("sideDivider"))->setVisible(side != 0);
        if (side == 1) {
            // The mixer gets a copy of the draft with the values around it, so it does not read
            // the editor while it draws or handles input.
            TimelineMixerSnapshot snapshot{*e.draft()};
            snapshot.cutIndex = e.cutIndexAtPlayhead();
            // Analysis and missing state are filled in only for a selected sound; a sound not yet
            // analysed simply leaves the analysis empty.
            if (const TimelineSound* sound = e.currentSound()) {
                snapshot.selectedSound = *sound;
                if (auto found = e.analyses().find(sound->source); found != e.analyses().end())
                    snapshot.analysis = found->second;
                snapshot.recordingMissing = e.unavailableRecordings().contains(sound->source);
            }
            snapshot.soloActive = e.soloSound().has_value();
            snapshot.playhead = e.player().time();
            mixer_->rebuild(std::move(snapshot));
        }
        if (side == 2) showInspector();
        const TimeReadout readout = timeReadout(e);
        setTimeText(time_, qs(readout.time));
        setTimeText(duration_, qs(readout.duration));
        // The label never grows beyond the 200 px set in buildTransport(), so a long file name
        // loses its middle and keeps its extension.
        setText(clipName_, clipName_->fontMetrics().elidedText(qs(readout.clipName), Qt::ElideMiddle, 200));
        transport_->setEnabled(e.cutCount() > 0 && !e.exporting());
        importProgress_->setVisible(e.importing());
        // The draft must exist for this call and the next ones, which is why they stand inside
        // this branch.
        refreshStrip();
        placeHandles();
        const HintBar hint = hintBar(e);
        exportedRow_->setVisible(hint.kind == HintBar::Kind::exported);
        // This kind of hint must come only with an exported address, because the address is read
        // without a further check.
        if (hint.kind == HintBar::Kind::exported)
            exportedRow_->findChild<ExportShareButton*>(QStringLiteral("share"))->setUrls({*e.exportedURL()});
        soloRow_->setVisible(hint.kind == HintBar::Kind::solo);
        // Shortened to the label's present width; resizeEvent() calls refresh(), so the text is
        // cut again for a new width. The tip keeps the whole hint.
        setText(hint_, hint_->fontMetrics().elidedText(qs(hint.text), Qt::ElideRight, std::max(0, hint_->width())));
        hint_->setToolTip(qs(hint.text));
    }

    // Stops the mouse and focus inside the editor during an export. Shortcuts belong to the dialog
    // and are not covered by this; they depend on the control table.
    column_->setEnabled(!e.exporting());
    dimming_->setVisible(e.exporting());
    card_->setVisible(e.exporting());
    if (e.exporting()) {
        card_->refresh();
        placeOverlay();
        // The order counts: the veil is raised over the column and the handles, then the card over
        // the veil.
        dimming_->raise();
        card_->raise();
    }
    // The editor's flag decides, and the popover follows it. Comparing with the actual visibility
    // keeps a refresh from opening it twice, and an open one is only updated.
    if (e.showsExport() && !popover_->isVisible())
        popover_->popUp(exportButton_);
    else if (!e.showsExport() && popover_->isVisible())
        popover_->hide();
    else if (popover_->isVisible())
        popover_->refresh();
    // The same rule as for the export popover, except that a chooser already open is left as it
    // is.
    if (e.showsClipChooser() && !chooser_->isVisible())
        showChooser();
    else if (!e.showsClipChooser() && chooser_->isVisible())
        chooser_->hide();
    showAlerts();
}

// Icons are drawn once for each symbol and colour: "film.stack" and "film.stack#tint" are two
// entries. This matters because playback and toggles set icons again and again.
const QIcon& TimelineEditorSheet::icon(const std::string& symbol, bool tinted) {
    const QString key = qs(symbol) + (tinted ? QStringLiteral("#tint") : QString());
    auto found = icons_.find(key);
    if (found == icons_.end())
        found = icons_.insert(key, symbolIcon(qs(symbol), tinted ? lensCyan() : QColor(Qt::white)));
    return *found;
}

std::unordered_map<Url, QImage> TimelineEditorSheet::thumbnails() const {
    std::unordered_map<Url, QImage> images;
    // copy() gives each image pixels of its own, so the strip and the chooser may keep them after
    // the filmstrip has let its pictures go.
    for (const auto& [url, picture] : studio_.filmstrip().thumbs()) images.emplace(url, pictureImage(picture).copy());
    return images;
}

void TimelineEditorSheet::refreshStrip() {
    TimelineStudio& e = *editor_;
    // Copying the draft is the costly part, so it happens only when the revision differs. Moving
    // the playhead, zooming or selecting leaves the strip's draft alone.
    if (e.draftRevision() != shownDraft_) {
        // The largest 64-bit value marks a strip that has not been given a draft yet, so the
        // thumbnails are copied once, ahead of the first draft.
        if (shownDraft_ == std::uint64_t(-1)) strip_->setThumbnails(thumbnails());
        shownDraft_ = e.draftRevision();
        // The strip gets a constant copy of its own, so it never sees the editor's draft halfway
        // through an edit.
        strip_->setDraft(std::make_shared<const TimelineDraft>(*e.draft()));
    }
    if (e.analysesRevision() != shownAnalyses_) {
        shownAnalyses_ = e.analysesRevision();
        strip_->setAnalyses(e.analyses());
    }
    // Zoom and selection are small and change without a new draft revision, so they are passed on
    // every time.
    strip_->setZoom(e.zoom());
    strip_->setSelection(e.selectedLayer(), e.selectedSound());
}

// Needs a draft and a target at the playhead, as both are read without a check. refresh() makes
// sure of this by calling showInspector() only after it has found the same target.
TimelineInspector::Inputs TimelineEditorSheet::inspectorInputs() const {
    TimelineStudio& e = *editor_;
    TimelineInspector::Inputs inputs;
    inputs.draft = *e.draft();
    inputs.target = *e.draft()->target(e.player().time(), e.selectedLayer());
    inputs.playhead = e.player().time();
    inputs.clips = e.projectClips();
    inputs.tab = e.inspectorTab();
    inputs.busy = e.importing();
    return inputs;
}

void TimelineEditorSheet::showInspector() {
    // The panel is made at its first use and then updated in place, so an open control is not
    // replaced while the user drags it.
    if (inspector_) {
        inspector_->update(inspectorInputs());
        return;
    }
    TimelineStudio* e = editor_.get();
    TimelinePlayer* player = player_.get();
    // As with the strip, the inspector reports what the user did and receives the outcome as new
    // inputs at the next refresh.
    TimelineInspector::Callbacks callbacks;
    callbacks.onSelect = [e](std::optional<Uuid> id) { e->pickLayer(id); };
    // The second argument tells a layer from a cut: the inspector passes true, whereas
    // chooseClip() in the editor passes false.
    callbacks.onAddLayer = [e](const Frame& clip) { e->addClip(clip, true); };
    callbacks.onLayerAction = [e](TimelineDraft::LayerAction action) { e->applyLayerAction(action); };
    callbacks.onCanvas = [e](const TimelineCanvas& canvas, bool record) { e->setCanvas(canvas, record); };
    callbacks.onMotion = [e](const ClipMotion& motion, bool record) { e->applyMotion(motion, record); };
    callbacks.onSeek = [e, player](double time) {
        player->seek(time);
        e->playerChanged();
    };
    callbacks.onTab = [e](TimelineTab tab) { e->setInspectorTab(tab); };
    // The callbacks hold plain pointers to the editor and the player, so neither may be replaced
    // while the inspector exists.
    inspector_ = new TimelineInspector(studio_.main(), inspectorInputs(), std::move(callbacks), inspectorSlot_);
    inspectorSlot_->layout()->addWidget(inspector_);
}

// Called from refresh() and also when the viewer is resized, because the canvas rectangle moves
// then without any change in the editor.
void TimelineEditorSheet::placeHandles() {
    const auto target = editor_->handlesTarget();
    handles_->setVisible(target.has_value());
    if (!target) return;
    const ClipMotion& motion = target->motion;
    HandleSize size{target->media.size.width, target->media.size.height};
    // The handles enclose what is visible of the picture, so a cropped clip is measured by its
    // crop and not by the full size of its media.
    if (motion.crop) {
        const Engine::PixelSize cropped = cropSize(*motion.crop, size.width, size.height);
        size = {cropped.width, cropped.height};
    }
    // Rounded outwards to whole pixels, so no part of the canvas is left out: a rectangle from
    // 10.3 to 110.3 becomes 10 to 111.
    handles_->setGeometry(viewer_->canvasRect().toAlignedRect());
    // The pose is taken at the target's own time, which lets the handles follow a motion that
    // changes along the clip.
    handles_->setItem(motion.poseAt(target->time), motion.fill, size);
    handles_->raise();
}

void TimelineEditorSheet::showChooser() {
    TimelineStudio* e = editor_.get();
    // The previous view goes at the next opening and not when a clip is chosen, because at that
    // moment its own callback is still running. Deleting a null pointer at the first opening does
    // nothing.
    delete chooserView_;
    chooserView_ = new TimelineMovieChooser(studio_.main(), e->projectClips(), e->draft()->media, thumbnails(), false,
                                            [this, e](const Frame& clip) {
                                                // Hiding comes first: its Hide event reaches
                                                // closeClipChooser() through the event filter, so
                                                // the flag is already clear when the clip is added.
                                                chooser_->hide();
                                                e->chooseClip(clip);
                                            },
                                            chooser_);
    chooser_->layout()->addWidget(chooserView_);
    chooser_->popUp(addClipButton_);
}

void TimelineEditorSheet::showAlerts() {
    TimelineStudio& e = *editor_;
    // alert_ marks an alert on screen, so refreshes that run while it is open do not stack a
    // second one for the same message.
    if (e.alertMessage() && !alert_) {
        alert_ = sheetAlert(&sheet_, QStringLiteral("Timeline"), qs(*e.alertMessage()));
        alert_->setObjectName(QStringLiteral("timelineAlert"));
        alert_->setStandardButtons(QMessageBox::Ok);
        QMessageBox* alert = alert_;
        connect(alert, &QMessageBox::finished, this, [this, alert] {
            // Deleted later and not at once, since the box is still sending the signal that runs
            // this.
            alert->deleteLater();
            if (alert_ == alert) alert_ = nullptr;
            // Comes after alert_ is cleared, so a message announced as a result can open a new
            // alert.
            editor_->acknowledgeAlert();
        });
        // open() returns at once and leaves the event loop running, which is why the answer
        // arrives through the signal above.
        alert->open();
    }
    if (e.confirmsDiscard() && !discard_) {
        discard_ = sheetAlert(&sheet_, QStringLiteral("Discard timeline edits?"), QString());
        discard_->setObjectName(QStringLiteral("discardAlert"));
        QPushButton* keep = discard_->addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
        QPushButton* discard = discard_->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        // Return and Escape both keep the edits, so discarding takes a deliberate choice.
        discard_->setDefaultButton(keep);
        discard_->setEscapeButton(keep);
        QMessageBox* box = discard_;
        connect(box, &QMessageBox::finished, this, [this, box, discard] {
            box->deleteLater();
            if (discard_ == box) discard_ = nullptr;
            // Only the Discard button counts as yes; a box closed in another way answers no and
            // the editing goes on.
            editor_->answerDiscard(box->clickedButton() == discard);
        });
        box->open();
    }
}

// The card is sized before it is centred: in a sheet of 1200 by 800, a card of 400 by 200 lands at
// 400, 300.
void TimelineEditorSheet::placeOverlay() {
    dimming_->setGeometry(rect());
    card_->adjustSize();
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

void TimelineEditorSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
    // Texts shortened to a width and the place of the handles depend on the window's size, so a
    // resize needs a full pass.
    refresh();
}

bool TimelineEditorSheet::eventFilter(QObject* watched, QEvent* event) {
    // Without this, a chooser closed by a click outside would be opened again by the next refresh,
    // as the editor's flag would still be set.
    if (watched == chooser_ && event->type() == QEvent::Hide) editor_->closeClipChooser();
    if (watched == &sheet_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Handled before QDialog, which would reject the sheet on Escape and skip the question
            // about edits. While a movie is written the key stops the export and leaves the window
            // open.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                if (editor_->exporting())
                    editor_->cancelExport();
                else
                    editor_->cancelEditing();
                return true;
            }
        } else if (event->type() == QEvent::Close && !closed_) {
            // The window's own close: refused during an export or with edits to lose.
            event->ignore();
            // The request itself is refused each time. If the editor allows leaving,
            // cancelEditing() takes over and ends the sheet through the dismiss handler, which
            // sets closed_ so that a later close is let through.
            if (editor_->mayDismiss()) editor_->cancelEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineEditorSheet::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts whatever carries addresses; whether they are of use is decided at the drop, where
    // the editor's answer is passed back to the source.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TimelineEditorSheet::dropEvent(QDropEvent* event) {
    if (dropURLs(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool TimelineEditorSheet::dropURLs(const QList<QUrl>& dropped) {
    std::vector<Url> urls;
    // The fully encoded form keeps escapes intact, so a space in a file name arrives as %20. An
    // address that cannot be parsed is left out and the others are still offered.
    for (const QUrl& url : dropped)
        if (auto parsed = Url::parse(url.toString(QUrl::FullyEncoded).toStdString())) urls.push_back(*parsed);
    return editor_->acceptDrop(urls);
}

void TimelineEditorSheet::chooseAudio() {
    // The panel holds up this method until it is closed, so playback is stopped first and the
    // still picture is refreshed for the place where it stopped.
    if (editor_->player().playing()) {
        editor_->player().stopPlayback();
        editor_->player().refreshStill();
    }
    const std::vector<Url> urls = chooseAudioFiles(&sheet_);
    // Runs whether or not files were chosen, since a cancelled panel also leaves the sheet without
    // the keys.
    returnFocus();
    if (!urls.empty()) editor_->addAudio(urls);
}

void TimelineEditorSheet::returnFocus() {
    // Without a window manager nothing hands the keys back to the sheet after a panel.
    if (!sheet_.isVisible()) return;
    sheet_.activateWindow();
    // A widget that still has the focus in the sheet keeps it; the sheet takes it only when there
    // is none.
    if (!sheet_.focusWidget()) sheet_.setFocus(Qt::OtherFocusReason);
}

void TimelineEditorSheet::locate() {
    // Used by the viewer, which does not name a recording: the editor supplies the first sound
    // that is not muted and whose recording is missing.
    if (const auto recording = editor_->recordingToLocate()) locate(*recording);
}

void TimelineEditorSheet::locate(const Url& recording) {
    // Asked before the panel opens, so the user is not made to look for a file that could not be
    // put to use.
    if (!editor_->canReconnect()) return;
    if (editor_->player().playing()) {
        editor_->player().stopPlayback();
        editor_->player().refreshStill();
    }
    const auto replacement = locateRecording(&sheet_, recording);
    returnFocus();
    // An empty result means that no replacement was picked, and the missing recording stays as it
    // was.
    if (replacement) editor_->reconnectRecording(recording, *replacement);
}

// Registers a factory, so no editor exists until the sheet is opened. The dialog is passed in
// because the constructor sets its size, watches its events and closes it through the editor.
void registerTimelineSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::timeline, [](Studio& studio, QDialog& sheet) -> QWidget* {
        return new TimelineEditorSheet(studio, sheet, studio.main());
    });
}

}  // namespace kelmo
