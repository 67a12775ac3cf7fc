#pragma once
// The timeline editor's window: the content of the window-modal sheet that the main
// window hosts. It builds the toolbar, the viewer with its side panel, the transport,
// the edit toolbar, the strip and the hint bar, dims itself under the export card,
// shows the editor's two alerts and takes dropped files. Every control is a QAction
// whose text, tooltip, enabled and checked state come from the editor's control
// table, so a disabled control ignores its shortcut too.
#include <QAction>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/core/Url.h"
#include "timeline/editor/TimelineControls.h"
#include "timeline/strip/views/TimelineInspector.h"

class QLabel;
class QMessageBox;
class QFrame;
class QStackedWidget;
class QToolButton;

namespace kelmo {

class FirstFitLabel;
class LensButton;
class Popover;
class MainExecutor;
class EditorStripPlayhead;
class TimelineHandles;
class TimelineMovieChooser;
class TimelineStrip;
class TimelineMixer;
class EditorMixerHost;
class PlayerPreview;
class Studio;
class StudioTimelineHost;
class TimelineExportCard;
class TimelineExportPopover;
class TimelinePlayer;
class TimelineStudio;
class TimelineViewer;

class TimelineEditorSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 850, kMinimumHeight = 615;
    static constexpr int kIdealWidth = 1080, kIdealHeight = 764;

    // Sizes the sheet, starts the opening and takes the sheet's keys and closing.
    TimelineEditorSheet(Studio& studio, QDialog& sheet, MainExecutor& main, QWidget* parent = nullptr);
    ~TimelineEditorSheet() override;

    TimelineStudio& editor() const { return *editor_; }
    QAction* action(TimelineControl control) const { return actions_[std::size_t(control)]; }
    // Reads the editor again (the editor calls it after every change).
    void refresh();
    // Files dropped on the window go to the editor's add-audio command; true when taken.
    bool dropURLs(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildTransport();
    QWidget* buildEditToolbar();
    QWidget* buildHintBar();
    void buildActions();
    void trigger(TimelineControl control);
    void showAlerts();
    void placeOverlay();
    void chooseAudio();
    void locate();
    void locate(const Url& recording);
    void returnFocus();
    void refreshStrip();
    void showInspector();
    TimelineInspector::Inputs inspectorInputs() const;
    void placeHandles();
    void showChooser();
    // The studio's thumbnails of the project's items, as the strip and the chooser take them.
    std::unordered_map<Url, QImage> thumbnails() const;
    // The symbols of the controls, drawn once each (white, or tinted while checked).
    const QIcon& icon(const std::string& symbol, bool tinted);

    Studio& studio_;
    QDialog& sheet_;
    std::unique_ptr<StudioTimelineHost> host_;
    std::unique_ptr<TimelinePlayer> player_;
    std::unique_ptr<PlayerPreview> preview_;
    std::unique_ptr<TimelineStudio> editor_;
    std::array<QAction*, std::size_t(TimelineControl::count)> actions_{};
    QAction* backspace_ = nullptr;
    bool closed_ = false;
    bool refreshQueued_ = false;
    QHash<QString, QIcon> icons_;
    std::optional<ControlTable> shown_;  // what the actions show now

    QLabel* titleLabel_ = nullptr;
    FirstFitLabel* summary_ = nullptr;
    LensButton* exportButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* opening_ = nullptr;
    TimelineViewer* viewer_ = nullptr;
    QStackedWidget* side_ = nullptr;
    std::unique_ptr<EditorMixerHost> mixerHost_;
    TimelineMixer* mixer_ = nullptr;
    QWidget* inspectorSlot_ = nullptr;
    TimelineInspector* inspector_ = nullptr;
    TimelineHandles* handles_ = nullptr;
    std::unique_ptr<EditorStripPlayhead> stripPlayhead_;
    std::uint64_t shownDraft_ = std::uint64_t(-1), shownAnalyses_ = std::uint64_t(-1);
    QWidget* transport_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* clipName_ = nullptr;
    LensButton* playButton_ = nullptr;
    QWidget* editToolbar_ = nullptr;
    QToolButton* addClipButton_ = nullptr;
    QWidget* importProgress_ = nullptr;
    TimelineStrip* strip_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* exportedRow_ = nullptr;
    QWidget* soloRow_ = nullptr;
    QWidget* column_ = nullptr;
    QWidget* dimming_ = nullptr;
    TimelineExportCard* card_ = nullptr;
    TimelineExportPopover* popover_ = nullptr;
    Popover* chooser_ = nullptr;
    QPointer<TimelineMovieChooser> chooserView_;
    QPointer<QMessageBox> alert_, discard_;
};

// Registers the sheet with the main window's sheet host.
class SheetRegistry;
void registerTimelineSheet(SheetRegistry& host);

}  // namespace kelmo
