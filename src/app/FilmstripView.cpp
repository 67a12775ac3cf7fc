/*
 * Draws the strip of shots and turns clicks, wheel turns and menu picks into calls on the studio
 * or into command signals. The set, its selection and its flags live in the studio: a click is
 * passed there, and the strip follows through the studio's changed signals. Painting feeds back as
 * well: the delegate notes the rows it drew, the list turns them into URLs, and a zero timer hands
 * them to the reporter once the paint is over. The buttons and the set menu take their enabled
 * states from the studio and from the last command table applied.
 */
#include "app/FilmstripView.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "ui/Appearance.h"
#include "app/FilmstripModel.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "app/TileDelegate.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// A button of the strip: a symbol over a caption, in cyan when `accent` says so.
class StripButton : public QAbstractButton {
public:
    StripButton(QSize frame, QWidget* parent) : QAbstractButton(parent), frame_(frame) {
        setFixedSize(frame);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString& symbol, const QString& text, bool accent) {
        symbol_ = symbol;
        setText(text);
        accent_ = accent;
        update();
    }
    QSize sizeHint() const override { return frame_; }

protected:
    // Symbol, gap and caption are centred as one block. In a button 55 high with a caption line of
    // 14, the block is 20 + 5 + 14 = 39, so the symbol starts at (55 - 39) / 2 = 8 and the caption
    // at 8 + 25 = 33.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.45);
        else if (isDown()) painter.setOpacity(0.7);
        const QColor color = accent_ ? lensCyan() : QColor(Qt::white);
        const QFont font = textFont(TextStyle::caption);
        const QFontMetrics metrics(font);
        const int total = 20 + 5 + metrics.height();
        const int top = (height() - total) / 2;
        painter.drawPixmap(QPoint((width() - 20) / 2, top), symbolPixmap(symbol_, QSize(20, 20), color, devicePixelRatioF()));
        painter.setPen(color);
        painter.setFont(font);
        painter.drawText(QRect(0, top + 25, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QSize frame_;
    QString symbol_;
    bool accent_ = false;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 38); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 40)); }
};
}  // namespace

// --- TileList ------------------------------------------------------------------------

TileList::TileList(Studio& studio, QWidget* parent)
    : QListView(parent), studio_(studio), report_([&studio](const Url& url) { studio.setVisibleStrip(url); }) {
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    // The view keeps no selection of its own: the selected shot is the studio's, and
    // mouseReleaseEvent sends clicks there.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, which wheelEvent counts on.
    // The bar is hidden below but still does the scrolling.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setViewportMargins(3, 0, 3 - TileDelegate::kSpacing, 0);
    setFixedHeight(FilmstripView::kHeight);
    setContextMenuPolicy(Qt::CustomContextMenu);
    model_ = new FilmstripModel(studio, this);
    delegate_ = new TileDelegate(studio, this);
    setModel(model_);
    setItemDelegate(delegate_);
    connect(this, &QWidget::customContextMenuRequested, this, &TileList::showMenu);
    // The set is announced for every grade edit too; the strip comes back to the current
    // tile only when the selection changed or the rows were made again, so a strip the
    // user scrolled stays where it is through edits, autosaves and saves.
    centredOn_ = studio_.album().selected;
    centredRows_ = model_->resets();
    connect(&studio_, &Studio::changed, this, [this](Studio::Property property) {
        if (property != Studio::Property::album) return;
        const std::optional<Url>& selected = studio_.album().selected;
        if (selected == centredOn_ && model_->resets() == centredRows_) return;
        centredOn_ = selected;
        centredRows_ = model_->resets();
        scrollToURLCentered(selected);
    });
    // Tiles read the studio while they are painted, so a change here needs only a repaint, not a
    // model reset.
    connect(&studio_.filmstrip(), &Filmstrip::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&studio_.view(), &ViewState::changed, viewport(), qOverload<>(&QWidget::update));
    QTimer::singleShot(0, this, [this] { scrollToURLCentered(studio_.album().selected); });
    // The timer fires once and moves the spinners one step; the repaint it asks for starts it
    // again only if a spinner was painted. The animation therefore stops by itself when no tile on
    // screen is waiting. The interval makes a full turn last about a second: 8 steps would give
    // 125 ms each.
    spinnerTimer_.setSingleShot(true);
    spinnerTimer_.setInterval(1000 / kSpinnerSteps);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % kSpinnerSteps;
        delegate_->setSpinnerStep(spinnerStep_);
        viewport()->update();
    });
}

void TileList::scrollToURLCentered(const std::optional<Url>& url) {
    if (!url) return;
    const int row = model_->row(*url);
    if (row >= 0) scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
}

void TileList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    scrollToURLCentered(studio_.album().selected);
}

void TileList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A hidden strip is skipped because showEvent centres it later, and a change of height alone
    // leaves the user's scroll position as it is. The base class runs first so that scrolling
    // works with the new layout.
    if (isVisible() && event->size().width() != event->oldSize().width()) scrollToURLCentered(studio_.album().selected);
}

void TileList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // Rows are turned into URLs at once, because a row number could mean another shot by the time
    // the report runs.
    for (int row : delegate_->takePainted())
        if (row < model_->rowCount()) toReport_.push_back(model_->url(row));
    // Tiles still waiting for a picture turn their spinners.
    if (delegate_->paintedSpinner() && !spinnerTimer_.isActive()) spinnerTimer_.start();
    // Reported after the paint, so that the studio's answer never changes the model
    // while it is being drawn.
    if (!toReport_.empty() && !reportQueued_) {
        // One report is pending at a time; paints that come before it runs only add to toReport_.
        reportQueued_ = true;
        QTimer::singleShot(0, this, &TileList::reportPainted);
    }
}

// The flag is cleared and the list emptied before any call goes out, so a paint caused by a report
// starts a fresh batch. Sorting puts equal URLs side by side, which unique needs: paints of rows 3
// to 5 and then 4 to 6 give four reports, in path order rather than strip order.
void TileList::reportPainted() {
    reportQueued_ = false;
    auto urls = std::exchange(toReport_, {});
    std::sort(urls.begin(), urls.end(), [](const Url& a, const Url& b) { return a.path() < b.path(); });
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    for (const Url& url : urls) report_(url);
}

void TileList::wheelEvent(QWheelEvent* event) {
    // A vertical wheel scrolls the strip sideways.
    const QPoint delta = event->angleDelta();
    // The larger axis wins, and a tie goes to the vertical one. A usual wheel notch towards the
    // user gives -120, so the value grows by 60 and the strip moves 60 pixels on; the scroll bar
    // clamps it at both ends.
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

// Accepting the press without calling the base class keeps QListView's own press handling out and
// lets the matching release arrive here.
void TileList::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TileList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The tile under the release counts as clicked, wherever the press began; a release beside the
    // tiles does nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    studio_.clickShot(model_->url(index.row()), modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
}

void TileList::showMenu(const QPoint& at) {
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return;
    // The URL is copied, and each action captures that copy, because exec runs an event loop in
    // which the set may change. The row and the frame pointer are used only before exec for the
    // same reason.
    const Url url = model_->url(index.row());
    const auto& items = studio_.album().items;
    auto frame = std::find_if(items.begin(), items.end(), [&](const Frame& f) { return f.url == url; });
    if (frame == items.end()) return;
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Use as reference")), &QAction::triggered, this, [this, url] { studio_.selectItem(url); });
    // Passes the same arguments as a Shift-click on the tile.
    connect(menu.addAction(QStringLiteral("Select through this shot")), &QAction::triggered, this,
            [this, url] { studio_.clickShot(url, true, false); });
    menu.addSeparator();
    connect(menu.addAction(symbolIcon(QStringLiteral("flag.fill")), QStringLiteral("Pick")), &QAction::triggered, this,
            [this, url] { studio_.setShotFlag(ShotFlag::pick, url); });
    connect(menu.addAction(symbolIcon(QStringLiteral("xmark.circle")), QStringLiteral("Reject")), &QAction::triggered,
            this, [this, url] { studio_.setShotFlag(ShotFlag::reject, url); });
    if (frame->flag)
        connect(menu.addAction(QStringLiteral("Clear Flag")), &QAction::triggered, this,
                [this, url] { studio_.setShotFlag(std::nullopt, url); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Show Original in Files")), &QAction::triggered, this,
            [this, url] { studio_.revealOriginal(url); });
    connect(menu.addAction(QStringLiteral("Remove from set")), &QAction::triggered, this,
            [this, url] { studio_.removeAllShots(url); });
    // For a scroll area Qt gives the menu position in viewport coordinates, so indexAt and this
    // mapping both take it as it is.
    menu.exec(viewport()->mapToGlobal(at));
}

// --- FilmstripView -----------------------------------------------------------------------

FilmstripView::FilmstripView(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 0, 11, 0);
    layout->setSpacing(9);
    list_ = new TileList(studio, this);
    layout->addWidget(list_, 1);
    layout->addWidget(new Divider(this));
    // The members are declared as QAbstractButton because StripButton is local to this source;
    // refresh casts them back, so both must stay StripButtons.
    auto* timeline = new StripButton(QSize(56, 55), this);
    auto* select = new StripButton(QSize(52, 55), this);
    timeline_ = timeline;
    select_ = select;
    timeline_->setToolTip(QStringLiteral("Edit videos together  Ctrl+Shift+T"));
    select_->setToolTip(QStringLiteral("Select shots to match or export  Ctrl+Shift+A"));
    layout->addWidget(timeline_);
    layout->addWidget(select_);
    manage_ = new QToolButton(this);
    manage_->setFixedSize(25, 35);
    manage_->setIcon(symbolIcon(QStringLiteral("ellipsis")));
    manage_->setIconSize(QSize(18, 18));
    manage_->setAutoRaise(true);
    manage_->setToolTip(QStringLiteral("Manage set"));
    manage_->setPopupMode(QToolButton::InstantPopup);
    manage_->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    menu_ = new QMenu(manage_);
    manage_->setMenu(menu_);
    // The menu is filled each time it opens, so its entries match the current shot, the pick count
    // and the last command table.
    connect(menu_, &QMenu::aboutToShow, this, &FilmstripView::fillMenu);
    layout->addWidget(manage_);

    connect(timeline_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::videoTimeline); });
    connect(select_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::selectShots); });
    connect(&studio_, &Studio::changed, this, [this](Studio::Property p) {
        if (p == Studio::Property::album || p == Studio::Property::busy) refresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property p) {
        if (p == ViewState::Property::choosing) refresh();
    });
    refresh();
}

void FilmstripView::refresh() {
    const bool choosing = studio_.view().choosing();
    static_cast<StripButton*>(timeline_)->set(QStringLiteral("film.stack"), QStringLiteral("Timeline"),
                                              studio_.album().timeline.has_value());
    // The button is hidden without movies in the set; its enabled state is a separate question and
    // is set even while it is hidden.
    timeline_->setVisible(studio_.containsMovies());
    timeline_->setEnabled(studio_.canOpenTimeline());
    static_cast<StripButton*>(select_)->set(choosing ? QStringLiteral("xmark.circle.fill") : QStringLiteral("checkmark.circle"),
                                            choosing ? QStringLiteral("Deselect") : QStringLiteral("Select"), choosing);
}

void FilmstripView::apply(const CommandTable& table) {
    table_ = table;
    timeline_->setEnabled(table[Command::videoTimeline].enabled);
    select_->setEnabled(table[Command::selectShots].enabled);
    refresh();
    // refresh has just written canOpenTimeline() into this button, so the table's state is set
    // once more to have the last word.
    timeline_->setEnabled(table[Command::videoTimeline].enabled);
}

void FilmstripView::fillMenu() {
    // Clearing deletes the menu's own actions and their connections with them, so repeated
    // openings do not pile up entries.
    menu_->clear();
    auto command = [this](const QString& title, Command c) {
        QAction* action = menu_->addAction(title);
        action->setEnabled(table_[c].enabled);
        connect(action, &QAction::triggered, this, [this, c] { emit commandRequested(c); });
    };
    command(QStringLiteral("Add photos or clips…"), Command::addFiles);
    const auto current = studio_.currentFrame();
    if (current) command(QStringLiteral("Show Original in Files"), Command::showOriginal);
    const std::size_t picks = studio_.pickCount();
    if (picks >= 1) command(QStringLiteral("Export Picks (%1)…").arg(picks), Command::exportPicks);
    QAction* remove = menu_->addAction(QStringLiteral("Remove current shot"));
    remove->setEnabled(table_[Command::clearSet].enabled);
    // The shot is fixed when the menu opens, so a selection that changes while it is open does not
    // redirect the removal.
    std::optional<Url> url;
    if (current) url = current->url;
    connect(remove, &QAction::triggered, this, [this, url] { studio_.removeAllShots(url); });
    command(QStringLiteral("Clear set"), Command::clearSet);
}

void FilmstripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the edge on pixel centres: a band 600 wide is drawn from 0.5 to
    // 599.5.
    paintGlass(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22);
}

}  // namespace kelmo
