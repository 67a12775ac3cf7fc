/*
 * Shows one of four screens under an autosave banner, with a drop highlight, a dimming layer, two
 * panels and a message laid over them. After a change of state, refresh picks the screen and
 * overlay from a single reading of the studio, while apply copies the command table onto the bound
 * buttons. Those buttons carry out nothing themselves; a click is emitted as commandRequested.
 * Dragged files are accepted here too and handed to the studio as urls.
 */
#include "app/Desk.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "app/AutosaveBanner.h"
#include "app/DeskOverlays.h"
#include "app/EmptySetScreen.h"
#include "app/Kelmo.h"
#include "ui/LensButton.h"
#include "app/ProgressPanel.h"

namespace kelmo {

// The area under the banner: the screens and the layers over them, laid out by hand
// because the layers overlap.
class DeskLayers : public QWidget {
public:
    DeskLayers(Desk& desk, QWidget* parent) : QWidget(parent), desk_(desk) {}

protected:
    // placeLayers touches every layer, so all of them must be built before the first resize event
    // is delivered.
    void resizeEvent(QResizeEvent*) override { desk_.placeLayers(); }

private:
    Desk& desk_;
};

namespace {
// The layout is what fill later empties and refills, so a slot must always have one.
QWidget* emptySlot(QWidget* parent) {
    auto* slot = new QWidget(parent);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

// Keeps the order of the drop. A url that is neither local nor parseable is left out, so the
// result can be shorter than the drop, or empty.
std::vector<Url> droppedURLs(const QMimeData& data) {
    std::vector<Url> urls;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            urls.push_back(Url::fromFilePath(url.toLocalFile().toStdString()));
        } else if (auto parsed = Url::parse(url.toString(QUrl::FullyEncoded).toStdString())) {
            urls.push_back(*parsed);  // kept as dropped, so the project check can refuse it
        }
    }
    return urls;
}
}  // namespace

Desk::Desk(Kelmo& kelmo, QWidget* parent) : QWidget(parent), kelmo_(kelmo) {
    setAcceptDrops(true);
    setMinimumSize(940, 650);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    banner_ = new AutosaveBanner(this);
    root->addWidget(banner_);
    layers_ = new DeskLayers(*this, this);
    root->addWidget(layers_, 1);

    stack_ = new QStackedWidget(layers_);
    welcomeSlot_ = emptySlot(stack_);
    emptySet_ = new EmptySetScreen(stack_);
    nothing_ = new QWidget(stack_);
    editor_ = new QWidget(stack_);
    auto* editorLayout = new QHBoxLayout(editor_);
    editorLayout->setContentsMargins(20, 8, 20, 19);
    editorLayout->setSpacing(19);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    canvasSlot_ = emptySlot(editor_);
    filmstripSlot_ = emptySlot(editor_);
    // Maximum stops the strip from growing beyond its size hint, so extra height goes to the
    // canvas.
    filmstripSlot_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(canvasSlot_, 1);
    column->addWidget(filmstripSlot_);
    editorLayout->addLayout(column, 1);
    inspectorSlot_ = emptySlot(editor_);
    inspectorSlot_->setFixedWidth(294);
    editorLayout->addWidget(inspectorSlot_);
    // The order is a contract: refresh casts the content value to a page index, so welcome must be
    // 0, the empty set 1, the blank page 2 and the editor 3.
    for (QWidget* screen : {welcomeSlot_, static_cast<QWidget*>(emptySet_), nothing_, editor_}) stack_->addWidget(screen);

    highlight_ = new DropHighlight(layers_);
    dim_ = new DimLayer(layers_);
    progress_ = new ProgressPanel(kelmo_.studio(), layers_);
    activity_ = new ActivityPanel(layers_);
    message_ = new StatusMessage(layers_);

    bind(emptySet_->addButton(), Command::addFiles);
    bind(emptySet_->revealButton(), Command::showProject);
    bind(banner_->saveCopyButton(), Command::saveProjectAs);
    // Comes last because it uses every widget built above. The states of the bound buttons are not
    // set by it; they wait for the first apply.
    refresh();
}

// Keeps a plain pointer for apply, so a bound button must live as long as the desk.
void Desk::bind(QAbstractButton* button, Command command) {
    bound_.emplace_back(button, command);
    connect(button, &QAbstractButton::clicked, this, [this, command] { emit commandRequested(command); });
}

// Replaces what the slot holds. The old widget goes through deleteLater, so the swap may be
// started from one of its own signals, while the layout item taken out is ours to delete at once.
// The new widget must not be the one already there, as that one is due for deletion. The slot
// becomes its parent and owner.
void Desk::fill(QWidget* slot, QWidget* widget) {
    QLayout* layout = slot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    layout->addWidget(widget);
}

void Desk::setWelcome(QWidget* welcome) { fill(welcomeSlot_, welcome); }
void Desk::setCanvas(QWidget* canvas) { fill(canvasSlot_, canvas); }
void Desk::setFilmstrip(QWidget* filmstrip) { fill(filmstripSlot_, filmstrip); }
void Desk::setInspector(QWidget* inspector) { fill(inspectorSlot_, inspector); }

// isHidden tells what refresh decided, even before the window is on screen, where isVisible would
// still be false.
bool Desk::showsBanner() const { return !banner_->isHidden(); }
bool Desk::showsDropHighlight() const { return !highlight_->isHidden(); }

void Desk::refresh() {
    Studio& studio = kelmo_.studio();
    const DeskInputs in = deskInputs(studio);
    content_ = deskContent(in);
    overlay_ = deskOverlay(in);
    stack_->setCurrentIndex(int(content_));
    // Only the screens are disabled. The banner and the overlays are not children of the stack, so
    // they still respond.
    stack_->setEnabled(!contentDisabled(in));

    const QString title = QString::fromStdString(kelmo_.projectTitle());
    emptySet_->setTitle(title);
    const auto& url = studio.project()->url;
    emptySet_->setProjectPath(url ? QString::fromStdString(url->path()) : QString());

    banner_->setVisible(showsAutosaveBanner(in));
    // The failure text is an optional and may be read only when there is one.
    if (in.hasSaveFailure) banner_->setReason(QString::fromStdString(*studio.project()->saveFailure));

    highlight_->setVisible(studio.view().dragging());
    dim_->setVisible(overlay_ == DeskOverlay::progress);
    progress_->setVisible(overlay_ == DeskOverlay::progress);
    if (overlay_ == DeskOverlay::progress) progress_->refresh();
    activity_->setVisible(overlay_ == DeskOverlay::activity);
    activity_->setText(QString::fromStdString(activityLabel(in.openingProject)));
    message_->setVisible(overlay_ == DeskOverlay::message);
    message_->setText(QString::fromStdString(studio.message().value_or("")));
    // Runs after the texts and visibility are set, since the panels are sized by their contents.
    placeLayers();
}

// An empty help text leaves the button's earlier tooltip in place. The table gives addFiles none,
// so the second loop borrows the toolbar's text for it.
void Desk::apply(const CommandTable& table) {
    for (auto& [button, command] : bound_) {
        const CommandState& state = table[command];
        button->setEnabled(state.enabled);
        if (!state.help.empty()) button->setToolTip(QString::fromStdString(state.help));
    }
    // The screens' Add names its shortcut like the toolbar's.
    for (auto& [button, command] : bound_)
        if (command == Command::addFiles) button->setToolTip(QString::fromStdString(table[Command::toolbarAdd].help));
}

void Desk::placeLayers() {
    const QRect area = layers_->rect();
    stack_->setGeometry(area);
    highlight_->setGeometry(area);
    dim_->setGeometry(area);
    message_->setGeometry(area);
    // The panels keep their own size and are centred. In an area of 940 by 650 the centre is (469,
    // 324), so a panel of 300 by 100 gets its corner at (319, 274).
    for (QWidget* panel : {static_cast<QWidget*>(progress_), static_cast<QWidget*>(activity_)}) {
        panel->adjustSize();
        const QSize size = panel->sizeHint().expandedTo(panel->minimumSizeHint());
        panel->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
    // Back to front: the screens, the drop highlight, the overlay.
    highlight_->raise();
    // Each raise puts its layer on top of all earlier ones, so the dimming must come before the
    // progress panel or it would cover it.
    dim_->raise();
    progress_->raise();
    activity_->raise();
    message_->raise();
}

void Desk::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, windowTop());
    background.setColorAt(1, windowBottom());
    painter.fillRect(rect(), background);
}

void Desk::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    // Dragging is cleared in both dragLeaveEvent and dropEvent, because Qt sends one or the other
    // at the end of a drag, not both.
    kelmo_.studio().view().setDragging(true);
    event->acceptProposedAction();
}

void Desk::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Desk::dragLeaveEvent(QDragLeaveEvent*) { kelmo_.studio().view().setDragging(false); }

void Desk::dropEvent(QDropEvent* event) {
    // Cleared before the project is opened, so the highlight does not depend on how the opening
    // ends. When the studio declines the urls, the drop is ignored.
    kelmo_.studio().view().setDragging(false);
    if (kelmo_.studio().openDroppedProject(droppedURLs(*event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace kelmo
