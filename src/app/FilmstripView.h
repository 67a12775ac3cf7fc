#pragma once
// The strip of shots under the canvas: a horizontal list of tiles in set order on a
// glass band 82 points tall, then a divider, the Timeline button (with clips in the
// set), the Select button and the "Manage set" menu. A click calls the studio's
// clickShot with Shift and Ctrl (the platform's word for the command key); the
// tiles that are painted report themselves to the studio, so it makes thumbnails for
// the shots on screen first; the current tile comes to the middle when the selection
// changes, the strip shows or its width changes, and not for an edit.
#include <QListView>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/Commands.h"
#include "platform/core/Url.h"

class QAbstractButton;
class QMenu;
class QToolButton;

namespace kelmo {

class FilmstripModel;
class Studio;
class TileDelegate;

// The list of tiles itself.
class TileList : public QListView {
    Q_OBJECT

public:
    TileList(Studio& studio, QWidget* parent = nullptr);
    FilmstripModel& tiles() const { return *model_; }
    TileDelegate& delegate() const { return *delegate_; }
    // Scrolls the tile of `url` to the middle; none does nothing.
    void scrollToURLCentered(const std::optional<Url>& url);
    // Receives each painted tile's URL; the studio's setVisibleStrip by default.
    void setReporter(std::function<void(const Url&)> report) { report_ = std::move(report); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The current shot's tile comes to the middle whenever the strip shows (it is
    // built, and handed its set, while the welcome screen hides it) and whenever its
    // width changes, so a narrower window never leaves the current shot out of view.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void reportPainted();
    void showMenu(const QPoint& at);

    Studio& studio_;
    FilmstripModel* model_;
    TileDelegate* delegate_;
    std::function<void(const Url&)> report_;
    bool reportQueued_ = false;
    std::vector<Url> toReport_;
    int spinnerStep_ = 0;
    QTimer spinnerTimer_;
    std::optional<Url> centredOn_;  // the selection and the rows the strip last centred for
    int centredRows_ = 0;
};

class FilmstripView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 82;

    explicit FilmstripView(Studio& studio, QWidget* parent = nullptr);

    TileList* list() const { return list_; }
    QAbstractButton* timelineButton() const { return timeline_; }
    QAbstractButton* selectButton() const { return select_; }
    QToolButton* manageButton() const { return manage_; }
    QMenu* manageMenu() const { return menu_; }

    // Copies the command table's states onto the buttons and the menu.
    void apply(const CommandTable& table);

signals:
    void commandRequested(kelmo::Command command);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fillMenu();

    Studio& studio_;
    TileList* list_;
    QAbstractButton *timeline_, *select_;
    QToolButton* manage_;
    QMenu* menu_;
    CommandTable table_;
};

}  // namespace kelmo
