/*
 * Keeps the open sheet and alert in step with the state. refresh() works out which sheet the state
 * asks for, compares it with the kind recorded for the one on screen, replaces the dialog if they
 * differ, and then does the same for the alerts, so an alert can be parented to the sheet just
 * opened. Closing runs two ways: when the state changed, the dialog is disconnected before it is
 * closed; when the user dismisses it, its finished signal clears the record first and then the
 * state that asked for it.
 */
#include "app/SheetHost.h"

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "ui/Icons.h"
#include "app/Kelmo.h"

namespace kelmo {

namespace {
SheetKind kindOf(Grading grading) {
    switch (grading) {
        case Grading::shot: return SheetKind::shot;
        case Grading::shoot: return SheetKind::shoot;
        case Grading::trim: return SheetKind::trim;
        case Grading::crop: return SheetKind::crop;
        case Grading::masks: return SheetKind::masks;
        case Grading::noise: return SheetKind::noise;
    }
    return SheetKind::shot;
}
}  // namespace

// The first match wins and the others wait: with both the timeline and the help flag set, the
// timeline shows, and help opens on a refresh after the timeline flag clears. For each kind,
// dismissed() must clear the same state that is read here.
std::optional<SheetKind> requestedSheet(const Kelmo& kelmo) {
    const ViewState& view = kelmo.studio().view();
    if (view.timelineOpen()) return SheetKind::timeline;
    if (view.lutBrowser()) return SheetKind::lutBrowser;
    if (kelmo.grading()) return kindOf(*kelmo.grading());
    if (kelmo.showHelp()) return SheetKind::help;
    if (view.presentExport()) return SheetKind::exportSheet;
    if (kelmo.studio().receipt()) return SheetKind::receipt;
    return std::nullopt;
}

std::string_view sheetTitle(SheetKind kind) {
    switch (kind) {
        case SheetKind::timeline: return "Video Timeline";
        case SheetKind::lutBrowser: return "Browse LUTs";
        case SheetKind::shot: return sheetTitle(Grading::shot);
        case SheetKind::shoot: return sheetTitle(Grading::shoot);
        case SheetKind::trim: return sheetTitle(Grading::trim);
        case SheetKind::crop: return sheetTitle(Grading::crop);
        case SheetKind::masks: return sheetTitle(Grading::masks);
        case SheetKind::noise: return sheetTitle(Grading::noise);
        case SheetKind::help: return "Ask Kelmo";
        case SheetKind::exportSheet: return "Export";
        case SheetKind::receipt: return "Export report";
    }
    return "";
}

// The minimum is applied last, so it wins over the area. For an area of 1000x700 at (100, 50), a
// wanted 600x900 with a minimum of 300x200 becomes 600x700 at x = 100 + 400 / 2 = 300, y = 50. A
// minimum width of 1200 would give an offset of -100, so the sheet overhangs both sides equally.
QRect sheetGeometry(const QRect& area, const QSize& wanted, const QSize& minimum) {
    const QSize size(std::max(std::min(wanted.width(), area.width()), minimum.width()),
                     std::max(std::min(wanted.height(), area.height()), minimum.height()));
    return {QPoint(area.left() + (area.width() - size.width()) / 2, area.top()), size};
}

SheetHost::SheetHost(Kelmo& kelmo, QWidget* window) : QObject(window), kelmo_(kelmo), window_(window) {}

SheetHost::~SheetHost() {
    // The alert goes first because it may be a child of the sheet. A dialog already destroyed with
    // its parent reads as null here, and deleting null does nothing.
    delete alert_.data();
    delete sheet_.data();
}

void SheetHost::refresh() {
    const auto wanted = requestedSheet(kelmo_);
    if (kind_ != wanted) {
        // Noted before closeSheet() clears the pointer; focus goes back only when a sheet really
        // closed and no other takes its place.
        const bool wasOpen = sheet_;
        closeSheet();
        if (wanted)
            present(*wanted);
        else if (wasOpen)
            returnFocus();
    }
    presentAlerts();
}

void SheetHost::returnFocus() {
    QWidget* target = sheet_ ? static_cast<QWidget*>(sheet_) : window_->window();
    if (!target->isVisible()) return;
    target->activateWindow();
    if (!target->focusWidget()) target->setFocus(Qt::OtherFocusReason);
}

void SheetHost::closeSheet() {
    // The record is cleared and the signal disconnected before close(), which emits finished;
    // otherwise the handler from present() would take this for a dismissal by the user and write
    // to the state.
    kind_.reset();
    if (QDialog* sheet = sheet_) {
        sheet_ = nullptr;
        sheet->disconnect(this);
        sheet->close();
        sheet->deleteLater();
    }
}

void SheetHost::present(SheetKind kind) {
    auto* sheet = new QDialog(window_);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QString::fromUtf8(sheetTitle(kind).data(), qsizetype(sheetTitle(kind).size())));
    sheet->setObjectName(QStringLiteral("sheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = nullptr;
    if (const Factory* build = factory(kind)) content = (*build)(kelmo_.studio(), *sheet);
    if (content) {
        layout->addWidget(content);
    } else {
        sheet->resize(640, 420);  // an empty sheet: Escape closes it
    }
    place(*sheet);
    sheet_ = sheet;
    kind_ = kind;
    // The handler clears sheet_ and kind_ before dismissed() writes the state, so a refresh() set
    // off by that write would see no sheet and could open the next one; the last check then leaves
    // focus with that new sheet. The kind is captured because kind_ is already empty by then.
    connect(sheet, &QDialog::finished, this, [this, kind, sheet] {
        if (sheet_ != sheet) return;
        sheet_ = nullptr;
        kind_.reset();
        sheet->deleteLater();
        dismissed(kind);
        if (!sheet_) returnFocus();
    });
    sheet->open();
}

void SheetHost::place(QDialog& sheet) const {
    QWidget* window = window_->window();
    QRect area = window->geometry();
    // bottom() is the last row inside the menu bar, hence the + 1: a bar 30 pixels high at the top
    // of the window ends at row 29, and the area starts 30 down. setTop() leaves the bottom edge
    // in place, so the area gets shorter.
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget() && main->menuWidget()->isVisible())
        area.setTop(area.top() + main->menuWidget()->geometry().bottom() + 1);
    // The size the sheet shows at: its own or, without one, what it asks for; never
    // less than its contents need (a sheet may size itself before they are in).
    const QSize least = sheet.minimumSize().expandedTo(sheet.minimumSizeHint());
    // WA_Resized is set once resize() has been called, as for the empty 640x420 sheet; without it
    // the size hint decides.
    const QSize wanted = (sheet.testAttribute(Qt::WA_Resized) ? sheet.size() : sheet.sizeHint()).expandedTo(least);
    const QRect placed = sheetGeometry(area, wanted, least);
    sheet.resize(placed.size());
    sheet.move(placed.topLeft());
}

void SheetHost::dismissed(SheetKind kind) {
    ViewState& view = kelmo_.studio().view();
    switch (kind) {
        case SheetKind::timeline: view.setTimelineOpen(false); break;
        case SheetKind::lutBrowser: view.setLutBrowser(std::nullopt); break;
        case SheetKind::help: kelmo_.setShowHelp(false); break;
        case SheetKind::exportSheet: view.setPresentExport(false); break;
        case SheetKind::receipt: kelmo_.studio().setReceipt(std::nullopt); break;
        default: kelmo_.setGrading(std::nullopt); break;
    }
}

void SheetHost::presentAlerts() {
    std::optional<Alert> wanted;
    if (kelmo_.pendingProjectURL())
        wanted = Alert::openProject;
    else if (kelmo_.studio().issue())
        wanted = Alert::issue;
    // Matching kinds are not enough: if the box was destroyed along with its parent sheet, alert_
    // is null and the alert is built again. An issue alert already showing only has its text
    // updated, so a changed sentence does not open a second box.
    if (alertKind_ == wanted && (alert_ || !wanted)) {
        if (alert_ && wanted == Alert::issue) alert_->setInformativeText(QString::fromStdString(*kelmo_.studio().issue()));
        return;
    }
    if (QMessageBox* old = alert_) {
        alert_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    alertKind_ = wanted;
    if (!wanted) return;

    QWidget* parent = sheet_ ? static_cast<QWidget*>(sheet_) : window_;
    auto* alert = new QMessageBox(parent);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIconPixmap(applicationIcon().pixmap(QSize(48, 48), alert->devicePixelRatioF()));
    // The question stands out above its message, and the alert keeps a readable width.
    alert->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; font-size: 15px; min-width: 280px; }"
                                        "QLabel#qt_msgbox_informativelabel { min-width: 280px; }"));
    alert_ = alert;
    if (*wanted == Alert::openProject) {
        const Url url = *kelmo_.pendingProjectURL();
        alert->setWindowTitle(QStringLiteral("Open project?"));
        alert->setText(QStringLiteral("Open project?"));
        alert->setInformativeText(QString::fromStdString(url.lastPathComponent()));
        QPushButton* open = alert->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
        QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        alert->setDefaultButton(open);
        alert->setEscapeButton(cancel);
        connect(alert, &QMessageBox::finished, this, [this, alert, open, url] {
            if (alert_ != alert) return;
            const bool opening = alert->clickedButton() == open;
            alert_ = nullptr;
            alertKind_.reset();
            alert->deleteLater();
            // Cleared on Open and Cancel alike, and before the project opens, so a request that
            // opening it might raise is not wiped out here afterwards.
            kelmo_.setPendingProjectURL(std::nullopt);
            returnFocus();
            if (opening) kelmo_.openProjectFile(url);
        });
    } else {
        alert->setWindowTitle(QStringLiteral("Kelmo"));
        alert->setText(QStringLiteral("Kelmo"));
        alert->setInformativeText(QString::fromStdString(*kelmo_.studio().issue()));
        alert->setStandardButtons(QMessageBox::Ok);
        connect(alert, &QMessageBox::finished, this, [this, alert] {
            if (alert_ != alert) return;
            alert_ = nullptr;
            alertKind_.reset();
            alert->deleteLater();
            kelmo_.studio().setIssue(std::nullopt);
            returnFocus();
        });
    }
    showAbove(alert);
}

namespace {
// Runs `then` once, on the next turn of the event loop after `window` is shown; goes
// away with `owner`.
class AfterShown final : public QObject {
public:
    AfterShown(QWidget* window, QObject* owner, std::function<void()> then)
        : QObject(owner), window_(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            // The filter sees the Show event before the window does, so the callback waits one
            // turn. The alert, as parent, is the timer's context: if it is destroyed first, the
            // callback never runs.
            QTimer::singleShot(0, parent(), std::move(then_));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
};
}  // namespace

void SheetHost::showAbove(QMessageBox* alert) {
    // Opened before its window is shown (a project named at launch), an alert would
    // have no window to stay above: the window manager stacks the window over it and
    // every command waits on an alert nobody sees. So it opens once the window shows,
    // and is raised and activated.
    const auto show = [alert = QPointer<QMessageBox>(alert)] {
        if (!alert) return;
        alert->open();
        alert->raise();
        alert->activateWindow();
    };
    QWidget* below = alert->parentWidget() ? alert->parentWidget()->window() : nullptr;
    if (below && !below->isVisible())
        new AfterShown(below, alert, show);
    else
        show();
}

}  // namespace kelmo
