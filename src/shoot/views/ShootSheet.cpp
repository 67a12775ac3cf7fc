/*
 * Builds the shoot grading dialog and keeps its widgets in step with a ShootStudio model. User
 * actions go to the model, whose changed callback, like the studio's changed signal, leads to
 * refresh(), which writes the model's state back into every panel. The refreshing_ flag keeps
 * those writes from being taken for user input. Painted strip tiles request their renders through
 * ShootTileRenders on a serial queue, while the model's work runs on a three-thread pool. The
 * constructor builds all widgets before it shows the model, and the destructor stops tile renders
 * and model before their executors go.
 */
#include "shoot/views/ShootSheet.h"

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/PictureImage.h"
#include "ui/Popover.h"
#include "ui/SegmentStyle.h"
#include "ui/SheetAlert.h"
#include "ui/SheetRegistry.h"
#include "ui/Spinner.h"
#include "assist/views/GradeControl.h"
#include "assist/views/GradeWipe.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"
#include "shoot/ShootLabels.h"
#include "shoot/ShootRenderer.h"
#include "shoot/ShootStudio.h"
#include "shoot/ShootTileRenders.h"
#include "shoot/views/ShootSheetWork.h"
#include "shoot/views/ShootStrip.h"
#include "studio/Studio.h"
#include "studio/StudioShootHost.h"
#include "viewer/views/ViewerAccent.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmo::shoot {
namespace {

const QColor kOrange(255, 149, 0);

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The pixmap is drawn for the parent's pixel ratio, or 1 without a parent, so symbols stay sharp
// on dense screens.
QLabel* symbolLabel(const char* name, int side, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(symbolPixmap(name, {side, side}, color, parent ? parent->devicePixelRatioF() : 1));
    l->setFixedSize(side, side);
    return l;
}

QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent, bool secondary = false) {
    auto* l = new QLabel(text, parent);
    l->setFont(textFont(style));
    // Only secondary labels get a palette of their own; the others keep the inherited text colour.
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondaryText());
        l->setPalette(p);
    }
    return l;
}

LensButton* lens(const QString& title, QWidget* parent, ControlSize size = ControlSize::small) {
    auto* b = new LensButton(title, parent);
    b->setFramed(true);
    b->setControlSize(size);
    return b;
}

// One segment of a segmented picker; the sheet sets which one is checked.
QToolButton* segment(int index, int count, QWidget* parent, const QString& title = {}) {
    auto* b = new QToolButton(parent);
    b->setText(title);
    // A segment takes focus by Tab but not by click, so clicking one leaves the keyboard focus
    // where it was.
    b->setFocusPolicy(Qt::TabFocus);
    styleSegment(*b, index, count);
    return b;
}

// The rounded dark box behind the viewer and the prompt field.
class RoundedBox : public QWidget {
public:
    RoundedBox(qreal radius, QColor fill, QWidget* parent) : QWidget(parent), radius_(radius), fill_(fill) {}
    // Transparent means no line is drawn. Setting it doesn't repaint, so whoever changes it must
    // call update().
    QColor outline = Qt::transparent;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outline.alpha() ? QPen(outline, 1.3) : Qt::NoPen);
        p.setBrush(fill_);
        // Insetting by 0.65, half the 1.3 pen, keeps the whole outline inside the widget instead
        // of clipping its outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.65, 0.65, -0.65, -0.65), radius_, radius_);
    }

private:
    qreal radius_;
    QColor fill_;
};

// The adjustment summary's button: the first rows on one line at the leading edge,
// elided when long; "+N" for the rows beyond them and a chevron at the trailing edge.
class SummaryButton : public QAbstractButton {
public:
    explicit SummaryButton(QWidget* parent) : QAbstractButton(parent) {
        QFont f = textFont(TextStyle::body);
        f.setStyleHint(QFont::Monospace);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The rows live in the button's own text and the "+N" part beside it, because painting elides
    // the first and must keep the second whole. The tooltip shows both.
    void set(const QString& rows, const QString& more) {
        setText(rows);
        more_ = more;
        setToolTip(rows + (more.isEmpty() ? QString() : QStringLiteral("  ") + more));
        update();
    }
    QSize sizeHint() const override { return {200, fontMetrics().height() + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = isDown() ? accentColor().darker(130) : accentColor();
        p.setPen(color);
        const QRect r = rect();
        const int chevron = 8;
        const QPixmap arrow = symbolPixmap("chevron.right", {chevron, chevron}, color, devicePixelRatioF());
        // Laid out from the right edge inwards. At a width of 284 the chevron starts at 275 and
        // "+3", if 14 wide, at 255, which leaves 247 for the rows.
        int right = r.right() - chevron;
        p.drawPixmap(right, r.center().y() - chevron / 2, arrow);
        right -= 6;
        if (!more_.isEmpty()) {
            const int w = fontMetrics().horizontalAdvance(more_);
            p.drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, more_);
            right -= w + 8;
        }
        // Clamped at zero, since in a very narrow button the chevron and "+N" can use up more than
        // the width.
        const QRect line(r.left(), r.top(), std::max(0, right - r.left()), r.height());
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, line.width()));
    }

private:
    QString more_;
};

// The prompt field: Return submits and never breaks a line; the field grows from
// one to three lines.
class PromptEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Both callbacks may be empty and are tested before each call.
    std::function<void()> submit;
    std::function<void(bool)> focusChanged;

    void fitLines() {
        // A plain text document reports its height in lines, not pixels. At a line spacing of 18,
        // two lines give 2 * 18 + 14 = 50, and seven are held at three, 68.
        const int lines = std::clamp(int(document()->size().height()), 1, 3);
        const int h = fontMetrics().lineSpacing() * lines + 14;
        // Sets the height only when it differs, so typing within a line causes no new layout.
        if (height() != h) setFixedHeight(h);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Covers the main key and the keypad's. Modifiers aren't looked at, so Shift+Return
        // submits as well, and returning here keeps the line break out of the text.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (submit) submit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        // The base class goes first so that the editor has its caret and focus state settled
        // before the callback runs.
        QPlainTextEdit::focusInEvent(e);
        if (focusChanged) focusChanged(true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        if (focusChanged) focusChanged(false);
    }
};

}  // namespace

// Gives the step between shots, or none when the key isn't for the strip. While the prompt has
// focus the arrows belong to its caret.
std::optional<int> arrowStep(int key, bool promptFocused) {
    if (promptFocused) return std::nullopt;
    if (key == Qt::Key_Left) return -1;
    if (key == Qt::Key_Right) return +1;
    return std::nullopt;
}

// Sets up in a fixed order: executors, model, widgets, connections, and last the model's show(),
// since a refresh touches widgets from every panel.
ShootSheet::ShootSheet(Studio& studio, QDialog& dialog, std::optional<ShootWork> work, QWidget* parent)
    : QWidget(parent), studio_(studio), dialog_(dialog) {
    pool_ = std::make_unique<ThreadPool>(3);
    background_ = QueueExecutor::concurrent("shoot", 3, *pool_);
    // Tile renders get a serial queue of their own, so they run one at a time and don't take
    // threads from the model's analysis.
    tiles_ = QueueExecutor::serial("shoot tiles");
    host_ = std::make_unique<StudioShootHost>(studio);
    // Preview and tiles each have their own renderer, shared with the work functions that use
    // them.
    previewRenderer_ = std::make_shared<ShootRenderer>();
    tileRenderer_ = std::make_shared<ShootRenderer>();
    // Stands in when the studio has no user defaults. It is static because the model is given a
    // reference that has to stay valid; sheets without defaults therefore share it until the
    // program ends.
    static MemoryUserDefaults fallback;
    UserDefaults& defaults = studio.userDefaults() ? *studio.userDefaults() : fallback;
    ShootWork chosen = work ? std::move(*work) : engineShootWork(previewRenderer_, tileRenderer_);
    // Copied before chosen is moved into the model below. Tile renders call it directly, without
    // going through the model.
    thumbnail_ = chosen.thumbnail;
    tileRenders_ = std::make_unique<ShootTileRenders>(studio.main(), *tiles_);
    model_ = std::make_unique<ShootStudio>(*host_, std::move(chosen), defaults, studio.main(), *background_);
    // Set before show() further down, so that no change the model reports from then on is missed.
    model_->changed = [this] { refresh(); };
    model_->dismiss = [this] { dialog_.accept(); };

    dialog.setMinimumSize(855, 610);
    dialog.resize(982, 673);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(22, 22, 22, 22);
    body->setSpacing(13);
    body->addWidget(buildHeader());

    // Page 0 is the work area and page 1 the "shoot changed" notice. refresh() selects them by
    // index, so the order of the addWidget calls matters.
    stack_ = new QStackedWidget(this);
    auto* workArea = new QWidget(stack_);
    auto* workLayout = new QVBoxLayout(workArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(13);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addWidget(buildShotPanel(), 1);
    QWidget* column = buildColumn();
    // The column has a fixed width, so all extra room goes to the shot panel.
    column->setFixedWidth(284);
    top->addWidget(column);
    workLayout->addLayout(top, 1);
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(buildOptionsRow());
    strip_ = new ShootStripView(workArea);
    bottom->addWidget(strip_);
    workLayout->addLayout(bottom);
    stack_->addWidget(workArea);

    // Shown when the model's snapshot no longer fits the studio. It holds no controls; the save
    // bar below the stack stays in reach, with its Cancel button.
    auto* changedPage = new QWidget(stack_);
    auto* cl = new QVBoxLayout(changedPage);
    cl->addStretch();
    auto* icon = symbolLabel("photo.stack", 40, secondaryText(), changedPage);
    cl->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = textLabel(QStringLiteral("The shoot changed"), TextStyle::title3, changedPage);
    cl->addWidget(title, 0, Qt::AlignHCenter);
    auto* desc = textLabel(QStringLiteral("Close Grade Shoot and reopen it when the previews are ready."),
                           TextStyle::body, changedPage, true);
    cl->addWidget(desc, 0, Qt::AlignHCenter);
    cl->addStretch();
    stack_->addWidget(changedPage);
    body->addWidget(stack_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    body->addWidget(divider);
    body->addWidget(buildSaveBar());

    // Rendering is driven by painting: a tile that is never shown is never rendered.
    strip_->tileDelegate().wantsImage = [this](const TileData& t) { renderTile(t); };
    // A tile scrolled out of view before its render finished stops rendering.
    connect(strip_, &ShootStripView::visibleRangeChanged, this,
            [this] { tileRenders_->keepOnly(strip_->visibleUrls()); });
    strip_->tileDelegate().toggled = [this](const Url& url) {
        // Returns straight from the match, so the loop doesn't go on over a list that the toggle
        // may have changed. A tile whose shot is gone does nothing.
        for (const Frame& f : model_->shots())
            if (f.url == url) return model_->toggleIncluded(f);
    };
    // Clicking a tile also takes the focus from the prompt, without which the arrow keys would
    // keep moving the caret instead of the shot.
    connect(strip_, &ShootStripView::tileClicked, this, [this](const Url& url) {
        model_->focusTile(url);
        setFocus();
    });
    // Edits made elsewhere in the studio can outdate the snapshot; this refresh is what brings up
    // the notice page.
    connect(&studio_, &Studio::changed, this, [this] { refresh(); });

    // Installed on the application because key presses go to whichever child has focus.
    // eventFilter narrows them down to this dialog.
    qApp->installEventFilter(this);
    // Every widget, delegate and connection must exist by now, since a change reported from here
    // on runs refresh().
    model_->show();
    // The model is told first: refreshColumn takes the focus away from a focused prompt whenever
    // the model says it isn't focused.
    model_->setPromptFocused(true);
    prompt_->setFocus();
    refresh();
}

ShootSheet::~ShootSheet() {
    *alive_ = false;
    // Goes first, so no key press can reach the model while it is being torn down.
    qApp->removeEventFilter(this);
    // Waits for the render under way, whose work and result callbacks lead back to this sheet and
    // its strip.
    tileRenders_.reset();  // cancels the tiles' renders
    tiles_->cancelPending();
    // The model holds references to the host, the main executor and background_, so it has to go
    // while they are still there.
    model_.reset();  // cancels the runs before the executors go
    background_->cancelPending();
}

// Returning true swallows the event; false lets it travel on to the widget it was meant for.
bool ShootSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // An application filter sees a press first on its way through the window object, which isn't a
    // QWidget. Skipping that one keeps a press from moving two shots.
    auto* w = qobject_cast<QWidget*>(watched);
    // Leaves presses in other windows alone, such as those in the replace and error alerts.
    if (!w || w->window() != &dialog_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier, so it is tolerated. With Shift, Control or Alt the
    // press passes through untouched.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    // Asks the prompt widget itself and not the model, so the answer is current even if the model
    // hasn't heard of a focus change.
    if (auto step = arrowStep(key->key(), prompt_->hasFocus())) {
        model_->move(*step);
        // Consumed, so that a focused control doesn't react to the same arrow.
        return true;
    }
    return false;
}

// ---- Header ------------------------------------------------------------------------

QWidget* ShootSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(symbolLabel("square.stack.3d.up", 22, accentColor(), header));
    h->addWidget(textLabel(QStringLiteral("Grade Shoot"), TextStyle::title2, header));
    h->addStretch();
    // Shares its place with the scope picker; refreshHeader shows one or the other.
    counts_ = textLabel({}, TextStyle::body, header, true);
    h->addWidget(counts_);
    picker_ = new QWidget(header);
    auto* ph = new QHBoxLayout(picker_);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(0);
    selectionOption_ = segment(0, 2, picker_);
    wholeOption_ = segment(1, 2, picker_);
    ph->addWidget(selectionOption_);
    ph->addWidget(wholeOption_);
    picker_->setAccessibleName(QStringLiteral("Scope"));
    // True means the selection and false the whole shoot. Which segment looks checked is set by
    // refreshHeader from the model.
    connect(selectionOption_, &QAbstractButton::clicked, this, [this] { model_->changeScope(true); });
    connect(wholeOption_, &QAbstractButton::clicked, this, [this] { model_->changeScope(false); });
    h->addWidget(picker_);
    h->addStretch();
    auto* privacy = new QToolButton(header);
    privacy->setText(QStringLiteral("On this computer"));
    privacy->setIcon(symbolIcon("lock.fill"));
    privacy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    privacy->setPopupMode(QToolButton::InstantPopup);
    privacy->setAutoRaise(true);
    auto* menu = new QMenu(privacy);
    // A disabled action serves as a line of text: it can be read but not chosen.
    menu->addAction(QStringLiteral("Local prompts work on this computer. Try “lift shadows” or “slightly warmer”."))
        ->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Kelmo analyzes your images on this computer. Bookmarked prompts stay here."))
        ->setEnabled(false);
    privacy->setMenu(menu);
    // Hides the small arrow that a tool button with a menu would otherwise draw.
    privacy->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    h->addWidget(privacy);
    return header;
}

void ShootSheet::refreshHeader() {
    // The picker depends on the host's present selection and item counts, while the counts text
    // describes the shots the model has taken in.
    const bool picker = showsScopePicker(host_->choosing(), host_->selectionCount(), host_->itemCount());
    picker_->setVisible(picker);
    counts_->setVisible(!picker);
    counts_->setText(qs(shootCounts(model_->shots())));
    selectionOption_->setText(qs(selectionOption(host_->selectionCount())));
    wholeOption_->setText(qs(wholeShootOption(host_->itemCount())));
    // Set from the model after each click, so a scope change that the model turns down also puts
    // the buttons back.
    selectionOption_->setChecked(model_->selectionOnly());
    wholeOption_->setChecked(!model_->selectionOnly());
}

// ---- Shot panel ----------------------------------------------------------------------

QWidget* ShootSheet::buildShotPanel() {
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* box = new RoundedBox(13, QColor(0, 0, 0, 133), panel);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    viewer_ = new QStackedWidget(box);
    // The pages are 0 empty, 1 wipe, 2 spinner and 3 problem. refreshShotPanel selects them by
    // number, so a new page belongs at the end.
    viewer_->addWidget(new QWidget(viewer_));  // nothing focused
    wipe_ = new GradeWipe(viewer_);
    viewer_->addWidget(wipe_);
    auto* spinnerPage = new QWidget(viewer_);
    auto* sl = new QVBoxLayout(spinnerPage);
    sl->addWidget(new Spinner(16, spinnerPage), 0, Qt::AlignCenter);
    viewer_->addWidget(spinnerPage);
    auto* problemPage = new QWidget(viewer_);
    auto* pl = new QVBoxLayout(problemPage);
    pl->setSpacing(9);
    pl->addStretch();
    auto* skipped = new QWidget(problemPage);
    auto* skl = new QHBoxLayout(skipped);
    skl->setContentsMargins(0, 0, 0, 0);
    skl->addWidget(symbolLabel("exclamationmark.triangle", 16, kOrange, skipped));
    auto* skt = textLabel(QStringLiteral("Skipped"), TextStyle::headline, skipped);
    setTextColor(skt, kOrange);
    skl->addWidget(skt);
    pl->addWidget(skipped, 0, Qt::AlignHCenter);
    problemText_ = textLabel({}, TextStyle::body, problemPage, true);
    problemText_->setAlignment(Qt::AlignCenter);
    problemText_->setWordWrap(true);
    pl->addWidget(problemText_);
    auto* tryAgain = lens(QStringLiteral("Try again"), problemPage);
    // Asks for the scope that is already chosen, to run it again. Retry in the options row makes
    // the same call.
    connect(tryAgain, &QAbstractButton::clicked, this, [this] { model_->changeScope(model_->selectionOnly()); });
    pl->addWidget(tryAgain, 0, Qt::AlignHCenter);
    pl->addStretch();
    viewer_->addWidget(problemPage);
    bl->addWidget(viewer_);
    v->addWidget(box, 1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(9);
    auto* previous = new LensButton(panel);
    previous->setIconOnly(true);
    previous->setFramed(true);  // a round glass button
    previous->setSymbol(QStringLiteral("chevron.left"));
    previous->setToolTip(QStringLiteral("Previous shot"));
    previous->setAccessibleName(QStringLiteral("Previous shot"));
    auto* next = new LensButton(panel);
    next->setIconOnly(true);
    next->setFramed(true);
    next->setSymbol(QStringLiteral("chevron.right"));
    next->setToolTip(QStringLiteral("Next shot"));
    next->setAccessibleName(QStringLiteral("Next shot"));
    connect(previous, &QAbstractButton::clicked, this, [this] { model_->move(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { model_->move(+1); });
    bar->addWidget(previous);
    bar->addWidget(next);
    // Created once and then only shown or hidden, depending on whether the focused shot is the
    // reference.
    referenceStar_ = symbolLabel("star.fill", 14, accentColor(), panel);
    referenceStar_->setToolTip(QStringLiteral("Reference"));
    bar->addWidget(referenceStar_);
    // Elides in the middle, which keeps both the start of the name and its extension in sight.
    fileName_ = new ElidedLabel(Qt::ElideMiddle, panel);
    fileName_->setFont(textFont(TextStyle::body, QFont::Medium));
    bar->addWidget(fileName_, 1);
    skippedText_ = textLabel(QStringLiteral("Skipped"), TextStyle::caption, panel, true);
    bar->addWidget(skippedText_);
    bar->addSpacing(4);
    auto* compare = new QWidget(panel);
    compare->setAccessibleName(QStringLiteral("Compare"));
    auto* cl = new QHBoxLayout(compare);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    before_ = segment(0, 3, compare, QStringLiteral("Before"));
    split_ = segment(1, 3, compare, QStringLiteral("Split"));
    after_ = segment(2, 3, compare, QStringLiteral("After"));
    const std::pair<QToolButton*, GradeViewMode> modes[] = {
        {before_, GradeViewMode::before}, {split_, GradeViewMode::split}, {after_, GradeViewMode::after}};
    for (auto [button, mode] : modes) {
        cl->addWidget(button);
        // The init-capture copies mode, because C++17 can't capture a structured binding by name.
        connect(button, &QAbstractButton::clicked, this, [this, mode = mode] {
            wipe_->setMode(mode);
            // The mode lives in the wipe and not in the model, so no changed callback follows and
            // the buttons need this refresh.
            refresh();
        });
    }
    bar->addWidget(compare);
    v->addLayout(bar);
    return panel;
}

// Picks the viewer page by falling through the cases: no shot, a problem, a picture of this very
// shot, and otherwise the spinner. The problem comes before the picture so that a skipped shot
// shows its reason.
void ShootSheet::refreshShotPanel() {
    const std::optional<Frame> shot = model_->focusedShot();
    const auto problem = shot ? model_->problem(shot->url) : std::nullopt;
    if (!shot) {
        viewer_->setCurrentIndex(0);
        // Cleared on every page but the wipe, so the next picture counts as shown anew and its
        // divider starts over.
        wipeFor_.reset();
    } else if (problem) {
        problemText_->setText(qs(*problem));
        viewer_->setCurrentIndex(3);
        wipeFor_.reset();
    } else if (model_->picture() && model_->picture()->key.url == shot->url) {
        // The pictures arrive finished; showing them shares their pixels.
        const ShootPicture& picture = *model_->picture();
        // Without a proposal the after side gets a null image, as there is no graded result to
        // compare with.
        const bool hasAfter = model_->proposals().count(shot->url) != 0;
        wipe_->setPictures(pictureImage(picture.before), hasAfter ? pictureImage(picture.after) : QImage());
        // The before side is labelled by the version the shot is showing, so a shot on its B
        // version is compared from B.
        wipe_->setBeforeLabel(shot->showsVersionB() ? QStringLiteral("B") : QStringLiteral("A"));
        // wipeFor_ still holds the old path here. New pictures of the same shot, after a change of
        // strength for instance, keep the divider where the user put it; another shot resets it.
        if (wipeFor_ != shot->url.path()) wipe_->setPosition(0.45);  // a wipe shown anew starts at 0.45
        wipeFor_ = shot->url.path();
        viewer_->setCurrentIndex(1);
    } else {
        viewer_->setCurrentIndex(2);
        wipeFor_.reset();
    }
    const bool isRef = shot && model_->scope() && shot->url == model_->scope()->reference;
    referenceStar_->setVisible(isRef);
    fileName_->setVisible(shot.has_value());
    // With no shot the label is hidden and keeps its old text, so the optional is read only when
    // set.
    if (shot) fileName_->setText(qs(shot->url.lastPathComponent()));
    skippedText_->setVisible(shot && !model_->isIncluded(*shot));
    // Comparing needs a finished analysis, a preview key and a read prompt; until all three are
    // there the segments stay disabled.
    const bool compareOn = model_->analysis() && model_->previewKey() && model_->intent();
    for (QToolButton* b : {before_, split_, after_}) b->setEnabled(compareOn);
    // The wipe holds the mode and the buttons mirror it, which also corrects the checked state Qt
    // gives a button on a click.
    before_->setChecked(wipe_->mode() == GradeViewMode::before);
    split_->setChecked(wipe_->mode() == GradeViewMode::split);
    after_->setChecked(wipe_->mode() == GradeViewMode::after);
}

// ---- Column --------------------------------------------------------------------------

QWidget* ShootSheet::buildColumn() {
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto* promptBox = new QVBoxLayout;
    promptBox->setSpacing(9);
    auto* ph = new QHBoxLayout;
    ph->setSpacing(9);
    ph->addWidget(textLabel(QStringLiteral("Describe the look"), TextStyle::headline, column));
    ph->addStretch();
    saved_ = new QToolButton(column);
    saved_->setText(QStringLiteral("Saved"));
    saved_->setAutoRaise(true);
    saved_->setPopupMode(QToolButton::InstantPopup);
    saved_->setToolTip(QStringLiteral("Reuse a saved prompt and both amounts"));
    saved_->setMenu(new QMenu(saved_));
    saved_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // Rebuilt each time it opens, so bookmarks added or removed since the last time are right
    // without any other upkeep.
    connect(saved_->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = saved_->menu();
        menu->clear();
        const auto recipes = model_->savedRecipes();
        if (recipes.empty()) {
            menu->addAction(QStringLiteral("Bookmark a prompt to reuse it here."))->setEnabled(false);
            return;
        }
        // Each action captures its recipe by value, since the list is a local that is gone when
        // the action is triggered.
        for (const SavedRecipe& r : recipes)
            menu->addAction(qs(r.text), this, [this, r] { model_->reuseBookmark(r); });
        menu->addSeparator();
        QMenu* remove = menu->addMenu(QStringLiteral("Remove a bookmark"));
        for (const SavedRecipe& r : recipes)
            remove->addAction(qs(r.text), this, [this, text = r.text] {
                model_->removeBookmark(text);
                // The bookmark icon depends on the saved list, so it is refreshed in case the
                // removed prompt is the current one.
                refresh();
            });
    });
    ph->addWidget(saved_);
    bookmark_ = new QToolButton(column);
    bookmark_->setAutoRaise(true);
    bookmark_->setFixedSize(22, 22);
    connect(bookmark_, &QToolButton::clicked, this, [this] {
        model_->toggleBookmark();
        refresh();
    });
    ph->addWidget(bookmark_);
    promptBox->addLayout(ph);

    auto* field = new RoundedBox(14, QColor(0, 0, 0, 66), column);
    auto* fl = new QHBoxLayout(field);
    fl->setContentsMargins(6, 6, 6, 6);
    fl->setSpacing(7);
    auto* edit = new PromptEdit(field);
    // The member gives the rest of the sheet access to the editor; edit keeps the derived type,
    // which fitLines and the two callbacks need.
    prompt_ = edit;
    edit->setPlaceholderText(QStringLiteral("Try “Soft golden hour”"));
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; padding-left: 7px; }"));
    edit->setFont(textFont(TextStyle::body));
    edit->fitLines();
    edit->submit = [this] { submitPrompt(); };
    // Draws the focus ring and passes the change on to the model, except during a refresh, when
    // the focus moved because the model had already given it up.
    edit->focusChanged = [this, field](bool on) {
        field->outline = on ? QColor(42, 191, 255, 214) : QColor(255, 255, 255, 48);
        field->update();
        if (!refreshing_) model_->setPromptFocused(on);
    };
    // The unfocused look, set by hand because no focus event has arrived yet.
    field->outline = QColor(255, 255, 255, 48);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        // Runs before the guard because text put in by refreshColumn changes the height too. The
        // guard then keeps that text from going back to the model as a new draft.
        edit->fitLines();
        if (refreshing_) return;
        model_->setPromptDraft(edit->toPlainText().toStdString());
        refresh();
    });
    // Aligned to the bottom like the send button, so the button stays level with the last line as
    // the field grows.
    fl->addWidget(edit, 1, Qt::AlignBottom);
    send_ = new LensButton(field);
    send_->setIconOnly(true);
    send_->setFramed(true);
    send_->setProminent(true);
    send_->setSymbol(QStringLiteral("arrow.up"));
    send_->setAccessibleName(QStringLiteral("Preview shoot prompt"));
    connect(send_, &QAbstractButton::clicked, this, [this] { submitPrompt(); });
    fl->addWidget(send_, 0, Qt::AlignBottom);
    promptBox->addWidget(field);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        chips_[i] = lens(QString::fromUtf8(kSuggestions[i]), column, ControlSize::mini);
        // Checkable so that a chip can show it is the current prompt; refreshColumn decides which
        // one, whatever the click did.
        chips_[i]->setCheckable(true);
        chips_[i]->setFont(textFont(TextStyle::caption));
        // The label and the applied prompt come from the same entry, which is also what
        // isChipSelected compares with.
        connect(chips_[i], &QAbstractButton::clicked, this, [this, i] { model_->applyPrompt(kSuggestions[i]); });
        chips->addWidget(chips_[i]);
    }
    chips->addStretch();
    promptBox->addLayout(chips);
    v->addLayout(promptBox);

    // This row and the details below it take turns: refreshColumn shows the text for every status
    // but details.
    auto* statusRow = new QHBoxLayout;
    statusSpinner_ = new Spinner(16, column);
    statusRow->addWidget(statusSpinner_);
    status_ = textLabel({}, TextStyle::body, column, true);
    status_->setWordWrap(true);
    statusRow->addWidget(status_, 1);
    v->addLayout(statusRow);

    details_ = new QWidget(column);
    auto* dl = new QVBoxLayout(details_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(5);
    sourceLine_ = textLabel({}, TextStyle::caption, details_, true);
    dl->addWidget(sourceLine_);
    noteLine_ = textLabel({}, TextStyle::body, details_);
    noteLine_->setWordWrap(true);
    dl->addWidget(noteLine_);
    auto* summary = new SummaryButton(details_);
    // Kept under its base type, since SummaryButton is local to this file; refreshColumn casts it
    // back to set the text.
    summary_ = summary;
    summary_->setAccessibleName(QStringLiteral("Show shot adjustments"));
    connect(summary_, &QAbstractButton::clicked, this, [this] { showAdjustments(); });
    dl->addWidget(summary_);
    // Tells a proposal that changes nothing from a shot that has no proposal at all, where neither
    // this nor the summary shows.
    noChange_ = textLabel(QStringLiteral("No change for this shot"), TextStyle::body, details_, true);
    dl->addWidget(noChange_);
    v->addWidget(details_);
    v->addStretch();

    strength_ = new GradeControl(QStringLiteral("Strength"),
                                 QStringLiteral("Blend each proposed grade into its starting edit."), column);
    consistency_ = new GradeControl(
        QStringLiteral("Consistency"), QStringLiteral("Higher values match light and color more closely across the shoot."),
        column);
    // Both sliders write straight to the model, and refreshColumn sets them from it again.
    connect(strength_, &GradeControl::valueChanged, this, [this](double x) { model_->setStrength(x); });
    connect(consistency_, &GradeControl::valueChanged, this, [this](double x) { model_->setConsistency(x); });
    v->addWidget(strength_);
    v->addWidget(consistency_);
    auto* scale = new QHBoxLayout;
    scale->addWidget(textLabel(QStringLiteral("Individual"), TextStyle::caption, column, true));
    scale->addStretch();
    scale->addWidget(textLabel(QStringLiteral("Closely matched"), TextStyle::caption, column, true));
    // Negative spacing pulls the two captions up under the Consistency control, which the column's
    // gap of 14 would set apart.
    v->addSpacing(-12);
    v->addLayout(scale);
    return column;
}

// Shared by Return and the send button. canSend only greys out the button, so Return gets here
// with whatever the field holds.
void ShootSheet::submitPrompt() { model_->applyPrompt(trimmedPrompt(prompt_->toPlainText().toStdString())); }

void ShootSheet::refreshColumn() {
    const std::string draft = model_->promptDraft();
    // The text is replaced only when it differs. While the user types the two are equal, and
    // setting it anyway would throw away the caret position and the undo history.
    if (prompt_->toPlainText().toStdString() != draft) {
        prompt_->setPlainText(qs(draft));
        prompt_->moveCursor(QTextCursor::End);
    }
    // Follows the model when it has let go of the prompt, so that the arrow keys move between
    // shots again.
    if (!model_->promptFocused() && prompt_->hasFocus()) setFocus();
    send_->setEnabled(canSend(draft));
    const bool bookmarked = model_->isBookmarked();
    bookmark_->setIcon(symbolIcon(bookmarked ? "bookmark.fill" : "bookmark", accentColor()));
    bookmark_->setToolTip(bookmarked ? QStringLiteral("Remove bookmark")
                                     : QStringLiteral("Save this prompt and both amounts on this computer"));
    bookmark_->setAccessibleName(bookmarked ? QStringLiteral("Remove bookmark") : QStringLiteral("Bookmark look"));
    bookmark_->setEnabled(model_->isReviewReady());
    // Read once for both the chips and the status line, so they agree on whether the draft differs
    // from the applied prompt.
    const bool edited = model_->promptEdited();
    for (int i = 0; i < 3; ++i) {
        const bool on = isChipSelected(kSuggestions[i], model_->prompt(), edited);
        chips_[i]->setChecked(on);
        chips_[i]->setProminent(on);
    }

    const std::optional<Frame> shot = model_->focusedShot();
    const StatusLine line =
        statusLine(edited, draft, model_->promptError(), model_->intent().has_value(), model_->analysis() && shot);
    statusSpinner_->setVisible(line.kind == StatusKind::reading);
    status_->setVisible(line.kind != StatusKind::details);
    status_->setText(qs(line.text));
    setTextColor(status_, line.kind == StatusKind::promptError ? kOrange : secondaryText());
    details_->setVisible(line.kind == StatusKind::details);
    // Dereferences the analysis and the shot without another test, so statusLine must give details
    // only when its last argument was true.
    if (line.kind == StatusKind::details) {
        const ShootGrade& a = *model_->analysis();
        sourceLine_->setText(qs(sourceLine(a.visionShots)));
        const auto warning = a.warnings.find(shot->url);
        const auto note = a.notes.find(shot->url);
        const auto count = a.readingCounts.find(shot->url);
        // A shot without an entry counts as 0 readings.
        const int readings = count == a.readingCounts.end() ? 0 : count->second;
        const bool clip = isClipFile(shot->url.path());
        // A warning takes the place of the note. If the shot has a problem the warning is left
        // out, as the viewer already shows the reason, and the note may appear instead.
        if (warning != a.warnings.end() && !model_->problem(shot->url)) {
            noteLine_->setText(QStringLiteral("⚠ ") + qs(warning->second));
            noteLine_->setToolTip(qs(warning->second));
            setTextColor(noteLine_, kOrange);
            noteLine_->show();
        } else if (note != a.notes.end()) {
            noteLine_->setText(qs(noteLine(note->second, clip, readings)));
            // The line is reused for warnings and notes, so a warning's tooltip has to be cleared
            // here, just as the colour is set in both cases.
            noteLine_->setToolTip({});
            setTextColor(noteLine_, Qt::white);
            noteLine_->show();
        } else {
            noteLine_->hide();
        }
        const auto proposal = model_->proposals().find(shot->url);
        // No proposal and a proposal without changes both give an empty list; the lookup is tested
        // again below to tell them apart.
        const auto rows = proposal == model_->proposals().end() ? std::vector<std::string>()
                                                                : adjustmentRows(*shot, proposal->second);
        summary_->setVisible(!rows.empty());
        noChange_->setVisible(proposal != model_->proposals().end() && rows.empty());
        static_cast<SummaryButton*>(summary_)->set(qs(adjustmentSummary(rows)), qs(adjustmentMore(rows)));
    }
    strength_->setValue(model_->strength());
    consistency_->setValue(model_->consistency());
}

void ShootSheet::showAdjustments() {
    const std::optional<Frame> shot = model_->focusedShot();
    // One popover at a time: another click while it is open builds nothing.
    if (!shot || popover_) return;
    // Looked up again at the click, as the proposals may have changed since the summary was drawn.
    const auto proposal = model_->proposals().find(shot->url);
    if (proposal == model_->proposals().end()) return;
    auto* pop = new Popover(this);
    // The popover deletes itself on closing and is built afresh for the next click, so its rows
    // match the proposal of that moment.
    pop->setAttribute(Qt::WA_DeleteOnClose);
    pop->setMaximumWidth(300);
    auto* l = new QVBoxLayout(pop);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(8);
    // A long file name is shortened in the middle so the list keeps its width.
    auto* name = new ElidedLabel(Qt::ElideMiddle, pop);
    name->setFont(textFont(TextStyle::headline));
    name->setText(qs(shot->url.lastPathComponent()));
    name->setToolTip(name->text());
    l->addWidget(name);
    for (const std::string& row : adjustmentRows(*shot, proposal->second))
        l->addWidget(textLabel(qs(row), TextStyle::body, pop));
    // Only clips are sampled, so a photo gets neither the divider nor the count. A clip without an
    // entry shows 0.
    if (isClipFile(shot->url.path()) && model_->analysis()) {
        const auto count = model_->analysis()->readingCounts.find(shot->url);
        auto* line = new QFrame(pop);
        line->setFrameShape(QFrame::HLine);
        l->addWidget(line);
        l->addWidget(textLabel(qs(sampledFrames(count == model_->analysis()->readingCounts.end() ? 0 : count->second)),
                               TextStyle::body, pop, true));
    }
    popover_ = pop;
    pop->popUp(summary_);
}

// ---- Options row -----------------------------------------------------------------------

QWidget* ShootSheet::buildOptionsRow() {
    auto* row = new QWidget(this);
    // A fixed height keeps the strip below from jumping as the error, the progress and the ready
    // controls replace one another.
    row->setFixedHeight(24);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);

    // The first of three groups of which refreshOptions shows one: failed, measuring or ready.
    failed_ = new QWidget(row);
    auto* fh = new QHBoxLayout(failed_);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->addWidget(symbolLabel("exclamationmark.triangle", 14, kOrange, failed_));
    failedText_ = textLabel({}, TextStyle::body, failed_);
    setTextColor(failedText_, kOrange);
    fh->addWidget(failedText_);
    auto* retry = lens(QStringLiteral("Retry"), failed_, ControlSize::mini);
    connect(retry, &QAbstractButton::clicked, this, [this] { model_->changeScope(model_->selectionOnly()); });
    fh->addWidget(retry);
    h->addWidget(failed_);

    measuring_ = new QWidget(row);
    auto* mh = new QHBoxLayout(measuring_);
    mh->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(measuring_);
    progress_->setFixedWidth(108);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,40); border: none; "
                                            "border-radius: 3px; } QProgressBar::chunk { background: "
                                            "rgb(42,191,255); border-radius: 3px; }"));
    mh->addWidget(progress_);
    progressText_ = textLabel({}, TextStyle::body, measuring_);
    mh->addWidget(progressText_);
    h->addWidget(measuring_);

    ready_ = new QWidget(row);
    auto* rh = new QHBoxLayout(ready_);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(10);
    included_ = textLabel({}, TextStyle::body, ready_);
    included_->setFont(textFont(TextStyle::body, QFont::Medium));
    rh->addWidget(included_);
    review_ = lens({}, ready_, ControlSize::mini);
    connect(review_, &QAbstractButton::clicked, this, [this] { model_->toggleAttention(); });
    rh->addWidget(review_);
    logClips_ = new QCheckBox(ready_);
    logClips_->setToolTip(
        QStringLiteral("Convert unedited clips with a confirmed recording profile. Changing this rescans the shoot."));
    // toggled also fires when refreshOptions calls setChecked, unlike clicked. Without the guard,
    // showing the model's value would set it again, and a change of this option rescans the shoot.
    connect(logClips_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) model_->setConvertLogClips(on);
    });
    rh->addWidget(logClips_);
    keepB_ = new QCheckBox(QStringLiteral("Keep existing B"), ready_);
    keepB_->setToolTip(QStringLiteral("Skip every shot that already has an alternate grade."));
    // Guarded like the box above, because toggled doesn't tell a click from setChecked.
    connect(keepB_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) model_->setKeepExistingB(on);
    });
    rh->addWidget(keepB_);
    // The checkboxes' boxes stand out from the dark row.
    for (QCheckBox* box : {logClips_, keepB_})
        box->setStyleSheet(QStringLiteral(
            "QCheckBox { spacing: 6px; }"
            "QCheckBox::indicator { width: 13px; height: 13px; border-radius: 4px;"
            " border: 1px solid rgba(255,255,255,115); background: rgba(255,255,255,20); }"
            "QCheckBox::indicator:checked { border-color: rgb(18,92,240); background: rgb(18,92,240);"
            " image: url(:/icons/checkmark.svg); }"));
    h->addWidget(ready_);
    h->addStretch();
    // Long reference names are shortened in the middle and sit against the include button at the
    // right.
    reference_ = new ElidedLabel(Qt::ElideMiddle, row);
    reference_->setColor(secondaryText());
    reference_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    reference_->setFont(textFont(TextStyle::body));
    h->addWidget(reference_, 1);
    include_ = lens({}, row, ControlSize::mini);
    connect(include_, &QAbstractButton::clicked, this, [this] {
        // The shot is looked up at the click, so the button acts on the one in focus then and does
        // nothing without one.
        if (auto shot = model_->focusedShot()) model_->toggleIncluded(*shot);
    });
    h->addWidget(include_);
    return row;
}

void ShootSheet::refreshOptions() {
    const std::size_t total = model_->shots().size();
    // The three conditions exclude each other: an error hides the rest, even if an analysis is
    // there, and progress shows while there is neither.
    failed_->setVisible(model_->analysisError().has_value());
    measuring_->setVisible(!model_->analysisError() && !model_->analysis());
    ready_->setVisible(!model_->analysisError() && model_->analysis());
    if (model_->analysisError()) {
        failedText_->setText(qs(*model_->analysisError()));
        failedText_->setToolTip(qs(*model_->analysisError()));
    }
    // At least 1, because a progress bar running from 0 to 0 turns into Qt's busy animation.
    progress_->setMaximum(static_cast<int>(std::max<std::size_t>(total, 1)));
    // Capped at the maximum, as a QProgressBar ignores a value out of its range and would stay at
    // the old one.
    progress_->setValue(std::min(model_->analyzedCount(), progress_->maximum()));
    progressText_->setText(qs(analyzingText(model_->analyzedCount(), total)));
    included_->setText(qs(includedText(includedCount(*model_), total)));
    // The button goes away when no shot needs attention; its title and symbol say whether a click
    // filters the strip or shows all shots again.
    const std::size_t attention = model_->attentionShots().size();
    review_->setVisible(attention > 0);
    review_->setText(qs(reviewButtonTitle(model_->attentionOnly(), attention)));
    review_->setSymbol(model_->attentionOnly() ? QStringLiteral("square.grid.2x2")
                                               : QStringLiteral("exclamationmark.triangle"));
    review_->setTint(model_->attentionOnly() ? accentColor() : warningOrange());
    const auto& prepared = model_->prepared();
    // Zero until the shoot is prepared. showsLogClipToggle also gets the option itself, so it can
    // weigh a switched-on box with nothing converted.
    const std::size_t converted = prepared ? prepared->converted.size() : 0;
    logClips_->setVisible(showsLogClipToggle(prepared.has_value(), model_->convertLogClips(), converted));
    logClips_->setText(qs(logClipTitle(converted)));
    logClips_->setChecked(model_->convertLogClips());
    // Looks at all the shots of the scope, not only those the strip shows, so filtering the strip
    // doesn't make the box come and go.
    bool anyB = false;
    for (const Frame& f : model_->shots()) anyB = anyB || ShootStudio::hasExistingB(f);
    keepB_->setVisible(anyB);
    keepB_->setChecked(model_->keepExistingB());
    reference_->setVisible(model_->scope().has_value());
    if (model_->scope()) reference_->setText(QStringLiteral("★ ") + qs(referenceLabel(model_->scope()->reference)));
    const std::optional<Frame> shot = model_->focusedShot();
    include_->setVisible(shot.has_value());
    if (shot) {
        include_->setText(qs(includeButtonTitle(model_->isIncluded(*shot))));
        // A shot with a problem can't be included, so its button is disabled while its text still
        // tells the state.
        include_->setEnabled(!model_->problem(shot->url));
    }
}

// ---- Strip -------------------------------------------------------------------------------

void ShootSheet::refreshStrip() {
    // May be fewer than the model's shots, when the strip is limited to those needing attention.
    const std::vector<Frame> shown = shownShots(*model_);
    const auto& thumbs = studio_.filmstrip().thumbs();
    const auto& cameraThumbs = studio_.filmstrip().cameraThumbs();
    const auto& old = strip_->stripModel().tiles();
    // setTiles replaces the whole list, so finished renders are carried over by URL. A tile thus
    // keeps its picture through a refresh, and after a change of grade shows the earlier render
    // until the new one arrives.
    std::unordered_map<Url, QImage> images;
    for (const TileData& t : old)
        if (!t.image.isNull()) images.emplace(t.url, t.image);
    // A skipped shot or one without a proposal renders nothing; its render, running
    // or done, is forgotten so that including it again renders it anew.
    for (const Frame& f : model_->shots())
        if (!model_->isIncluded(f) || !model_->proposals().count(f.url)) tileRenders_->forget(f.url);
    std::vector<TileData> tiles;
    tiles.reserve(shown.size());
    const auto& analysis = model_->analysis();
    for (const Frame& f : shown) {
        TileData t;
        t.url = f.url;
        t.name = qs(f.url.lastPathComponent());
        t.isClip = isClipFile(f.url.path());
        t.isFocused = model_->focusURL() == f.url;
        t.isReference = model_->scope() && model_->scope()->reference == f.url;
        t.isIncluded = model_->isIncluded(f);
        if (auto p = model_->problem(f.url)) t.problem = qs(*p);
        if (analysis)
            if (auto w = analysis->warnings.find(f.url); w != analysis->warnings.end()) t.warning = qs(w->second);
        // The poster is the filmstrip's own thumb if there is one, then the camera's; with neither
        // it stays null.
        if (auto it = thumbs.find(f.url); it != thumbs.end())
            t.poster = pictureImage(it->second);
        else if (auto c = cameraThumbs.find(f.url); c != cameraThumbs.end())
            t.poster = pictureImage(c->second);
        // A skipped shot or one without a proposal drops its render.
        if (t.isIncluded && model_->proposals().count(f.url))
            if (auto i = images.find(f.url); i != images.end()) t.image = i->second;
        tiles.push_back(std::move(t));
    }
    // The new tiles go in before centring, which needs the focused one to be in the list. The old
    // list, read through a reference above, isn't used after this.
    strip_->stripModel().setTiles(std::move(tiles));
    const std::optional<std::string> focus =
        model_->focusURL() ? std::optional(model_->focusURL()->path()) : std::nullopt;
    // Centres only when the focus has moved. Doing so on each refresh would undo the user's own
    // scrolling.
    if (focus && focus != centredOn_) strip_->centre(*model_->focusURL());
    centredOn_ = focus;
}

// A painted tile asks for its render of the shot's proposal; the tile renders keep
// one render per tile and grade, and drop the results of cancelled ones.
void ShootSheet::renderTile(const TileData& tile) {
    // Runs on each paint of a tile that wants its image. That is cheap to repeat, because show()
    // returns early when the same grade has already been rendered.
    const auto proposal = model_->proposals().find(tile.url);
    // Painting can lag behind the model, so a tile may still ask after its shot was skipped or its
    // proposal withdrawn.
    if (!tile.isIncluded || proposal == model_->proposals().end() || !model_->scope() || !thumbnail_) return;
    std::optional<Frame> shot;
    for (const Frame& f : model_->shots())
        if (f.url == tile.url) shot = f;
    // The tile's shot may have left the model since the strip was filled.
    if (!shot) return;
    std::optional<pixel::Image> preview;
    // The preview belongs to a moment of the clip; time 0 stands for photos and for shots without
    // an entry.
    double time = 0;
    if (const auto& a = model_->analysis()) {
        if (auto p = a->previews.find(tile.url); p != a->previews.end()) preview = p->second;
        if (auto t = a->previewTimes.find(tile.url); t != a->previewTimes.end()) time = t->second;
    }
    // Copied, since the iterator points into the model's map, which may change while the render
    // runs.
    const Grade grade = proposal->second;
    // The work captures its inputs by value because it runs on the tile queue while the main
    // thread goes on changing the model. The result callback uses this, which holds because the
    // destructor ends the renders before the strip goes.
    tileRenders_->show(
        tile.url, grade,
        [thumbnail = thumbnail_, shot = *shot, preview, time, grade,
         library = model_->scope()->library](const CancellationToken& cancel) {
            return thumbnail(shot, preview, time, grade, library, cancel);
        },
        [this, url = tile.url](std::optional<pixel::Bitmap> image) {
            // None shows the poster again.
            strip_->stripModel().setImage(url, image ? pictureImage(*image) : QImage());
        });
}

// ---- Save bar ------------------------------------------------------------------------------

QWidget* ShootSheet::buildSaveBar() {
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    saveIcon_ = new QLabel(bar);
    saveIcon_->setFixedSize(16, 16);
    h->addWidget(saveIcon_);
    saveStatus_ = textLabel({}, TextStyle::body, bar);
    h->addWidget(saveStatus_);
    h->addStretch();
    auto* cancel = lens(QStringLiteral("Cancel"), bar, ControlSize::large);
    // Goes directly to the dialog without asking the model; its runs are cancelled when the sheet
    // is destroyed.
    connect(cancel, &QAbstractButton::clicked, &dialog_, &QDialog::reject);
    h->addWidget(cancel);
    save_ = lens({}, bar, ControlSize::large);
    // Only requests the save. If shots would be replaced, the model can raise confirmingReplace
    // first, which showReplaceAlert turns into a question.
    connect(save_, &QAbstractButton::clicked, this, [this] { model_->requestSave(); });
    h->addWidget(save_);
    return bar;
}

// Also called while the notice page is up, since the save bar sits outside the stack and stays
// visible.
void ShootSheet::refreshSaveBar() {
    const SaveStatus s = shoot::saveStatus(unavailableCount(*model_), replaceCount(*model_));
    // Symbol and colour follow the same kind: a triangle for unavailable shots, a circle for
    // replacements, both orange, and a grey shield when existing grades stay intact.
    const char* symbol = s.kind == SaveStatusKind::unavailable ? "exclamationmark.triangle"
                         : s.kind == SaveStatusKind::replaces  ? "exclamationmark.circle"
                                                               : "checkmark.shield";
    const QColor color = s.kind == SaveStatusKind::intact ? secondaryText() : kOrange;
    saveIcon_->setPixmap(symbolPixmap(symbol, {16, 16}, color, devicePixelRatioF()));
    saveStatus_->setText(qs(s.text));
    setTextColor(saveStatus_, color);
    // The title carries the number of grades that would be written now, so it changes as shots are
    // included or skipped.
    save_->setText(qs(saveTitle(model_->gradesToSave().size())));
    save_->setEnabled(model_->canSave());
}

// The replace confirmation is shown while the model asks for it; any way of closing
// it clears the question, and only the destructive button saves.
void ShootSheet::showReplaceAlert() {
    // Brings the alert in line with the model's flag: closes a leftover one, opens a missing one,
    // and otherwise leaves things alone.
    if (!model_->confirmingReplace()) {
        if (QMessageBox* old = replaceAlert_) {
            // The pointer is cleared and the signal cut before close(), because closing emits
            // finished, whose handler would answer the question a second time.
            replaceAlert_ = nullptr;
            old->disconnect(this);
            old->close();
            old->deleteLater();
        }
        return;
    }
    // refresh() comes by here often; an open question must not be stacked on itself.
    if (replaceAlert_) return;
    QMessageBox* alert =
        sheetAlert(&dialog_, qs(replaceTitle(replaceCount(*model_))), QString::fromUtf8(kReplaceMessage));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm =
        alert->addButton(qs(saveTitle(model_->gradesToSave().size())), QMessageBox::DestructiveRole);
    // The safe answer is the default one, for Return as for Escape.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    replaceAlert_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        // Read while the alert is still there. Escape or closing the window gives another button
        // or none, and both count as no.
        const bool confirmed = alert->clickedButton() == confirm;
        // Cleared before the model is told, since its change may bring refresh() back here, which
        // would then try to close an alert that is already finishing.
        replaceAlert_ = nullptr;
        alert->deleteLater();
        // The question is withdrawn before saving, so a refresh during the save doesn't ask it
        // again.
        model_->setConfirmingReplace(false);
        if (confirmed) model_->save(true);
    });
    // open() returns at once, so the refresh that led here finishes instead of waiting for the
    // answer.
    alert->open();
}

// "Couldn’t save the shoot" is shown while the model holds a save error; "OK" or any
// other way of closing it clears the error, and the sheet stays as it was.
void ShootSheet::showSaveError() {
    // The error is gone from the model, for instance because another save began, so an alert still
    // open is taken down without its handler running.
    if (!model_->saveError()) {
        if (QMessageBox* old = saveErrorAlert_) {
            saveErrorAlert_ = nullptr;
            old->disconnect(this);
            old->close();
            old->deleteLater();
        }
        return;
    }
    if (saveErrorAlert_) {
        // A new error while the alert is open replaces its text in place.
        saveErrorAlert_->setInformativeText(qs(*model_->saveError()));
        return;
    }
    QMessageBox* alert = sheetAlert(&dialog_, QStringLiteral("Couldn’t save the shoot"), qs(*model_->saveError()));
    alert->setStandardButtons(QMessageBox::Ok);
    saveErrorAlert_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        // As with the replace alert, the pointer goes first, because clearing the error can run
        // this method again.
        saveErrorAlert_ = nullptr;
        alert->deleteLater();
        model_->clearSaveError();
    });
    alert->open();
}

// ---- Refresh ---------------------------------------------------------------------------------

void ShootSheet::refresh() {
    // Setting widgets fires their signals, and the model may report changes meanwhile; both can
    // lead back here. A nested call returns at once and isn't made up for later.
    if (refreshing_) return;
    refreshing_ = true;
    // A running save counts as usable whatever the snapshot says, so writing the grades doesn't
    // bring up the notice page halfway through.
    const bool usable = model_->saving() || model_->isSnapshotCurrent();
    stack_->setCurrentIndex(usable ? 0 : 1);
    refreshHeader();
    // With an outdated snapshot the panels keep their last contents behind the notice page.
    if (usable) {
        refreshShotPanel();
        refreshColumn();
        refreshOptions();
        refreshStrip();
    }
    refreshSaveBar();
    // Lowered before the alerts are handled, so that a change they set off gets a refresh of its
    // own.
    refreshing_ = false;
    // Both run on the notice page as well, so a pending question or a save error isn't hidden by
    // it.
    showReplaceAlert();
    showSaveError();
}

}  // namespace kelmo::shoot

namespace kelmo {

// Registers a factory, not a sheet: one is built each time the registry calls it, with the work
// and parent arguments left at their defaults.
void registerShootSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::shoot, [](Studio& studio, QDialog& sheet) -> QWidget* {
        return new shoot::ShootSheet(studio, sheet);
    });
}

}  // namespace kelmo
