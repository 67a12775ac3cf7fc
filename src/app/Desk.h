#pragma once
// The content of the window "studio": one of four screens (the welcome screen, the
// screen of a project without shots, nothing, or the editor with the canvas above
// the filmstrip and the inspector's column at the right), over the window's
// background and under the layers of the moment (the drop highlight, the progress
// panel of a long task, the indicator of an open, the status message), with the
// autosave banner above. The welcome screen, canvas, filmstrip and inspector are
// other subsystems' widgets, placed in their slots; a slot stays empty until its
// widget is given. Desk holds no state: it reads the studio on every change.
#include <QWidget>

#include <vector>

#include "app/Commands.h"
#include "app/DeskState.h"

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace kelmo {

class ActivityPanel;
class AutosaveBanner;
class DimLayer;
class DropHighlight;
class EmptySetScreen;
class Kelmo;
class ProgressPanel;
class StatusMessage;

class Desk : public QWidget {
    Q_OBJECT

public:
    explicit Desk(Kelmo& kelmo, QWidget* parent = nullptr);

    // The other subsystems' screens; the desk takes ownership.
    void setWelcome(QWidget* welcome);
    void setCanvas(QWidget* canvas);
    void setFilmstrip(QWidget* filmstrip);
    void setInspector(QWidget* inspector);

    // Reads the studio again; applies a command table to the screens' buttons.
    void refresh();
    void apply(const CommandTable& table);

    DeskContent shownContent() const { return content_; }
    DeskOverlay shownOverlay() const { return overlay_; }
    bool showsBanner() const;
    bool showsDropHighlight() const;
    ProgressPanel* progressPanel() const { return progress_; }
    ActivityPanel* activityPanel() const { return activity_; }
    StatusMessage* statusMessage() const { return message_; }
    AutosaveBanner* banner() const { return banner_; }
    EmptySetScreen* emptySetScreen() const { return emptySet_; }
    QWidget* welcomeSlot() const { return welcomeSlot_; }
    QWidget* inspectorSlot() const { return inspectorSlot_; }

signals:
    // A screen's button asks for a command.
    void commandRequested(kelmo::Command command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void bind(QAbstractButton* button, Command command);
    void placeLayers();
    static void fill(QWidget* slot, QWidget* widget);

    Kelmo& kelmo_;
    AutosaveBanner* banner_;
    QWidget* layers_;
    QStackedWidget* stack_;
    QWidget* welcomeSlot_;
    EmptySetScreen* emptySet_;
    QWidget* nothing_;
    QWidget* editor_;
    QWidget *canvasSlot_, *filmstripSlot_, *inspectorSlot_;
    DropHighlight* highlight_;
    DimLayer* dim_;
    ProgressPanel* progress_;
    ActivityPanel* activity_;
    StatusMessage* message_;
    std::vector<std::pair<QAbstractButton*, Command>> bound_;
    DeskContent content_ = DeskContent::welcome;
    DeskOverlay overlay_ = DeskOverlay::none;

    friend class DeskLayers;
};

}  // namespace kelmo
