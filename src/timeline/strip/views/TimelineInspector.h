#pragma once
// The timeline editor's side panel, 302 pt wide: the layer menu and the add-layer
// control, the Canvas, Transform and Crop tabs, and the layer controls of a selected
// layer. It never changes the timeline: every edit leaves as a whole new value
// through one of its callbacks, and the editor calls update() with the new draft
// after every edit and playhead move. update() changes the widgets in place, so a
// slider drag keeps its grab and its undo-step state.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "records/Frame.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/TimelinePanel.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace kelmo {

class CanvasSlider;
class ElidedPicker;
class MainExecutor;
class Segmented;

class TimelineInspector : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        TimelineDraft draft;
        TimelineTarget target;
        double playhead = 0;
        std::vector<Frame> clips;  // the project clips that can become layers
        TimelineTab tab = TimelineTab::canvas;
        bool busy = false;
    };
    struct Callbacks {
        std::function<void(std::optional<Uuid>)> onSelect;
        std::function<void(const Frame&)> onAddLayer;
        std::function<void(TimelineDraft::LayerAction)> onLayerAction;
        std::function<void(const TimelineCanvas&, bool)> onCanvas;
        std::function<void(const ClipMotion&, bool)> onMotion;
        std::function<void(double)> onSeek;
        std::function<void(TimelineTab)> onTab;
    };

    TimelineInspector(MainExecutor& main, Inputs inputs, Callbacks callbacks, QWidget* parent = nullptr);

    void update(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // For the editor's tests and the screenshots.
    QPushButton* layerMenuButton() const { return layerButton_; }
    QMenu* layerMenu() const { return layerMenu_; }
    QPushButton* addLayerButton() const { return addButton_; }
    QMenu* addLayerMenu() const { return addMenu_; }
    Segmented* tabs() const { return tabs_; }
    QWidget* page(TimelineTab tab) const;
    QWidget* layerControls() const { return layerControls_; }
    QPushButton* presetButton() const { return presetButton_; }
    QMenu* presetMenu() const { return presetMenu_; }
    QPushButton* swapButton() const { return swap_; }
    QPushButton* sizeButton() const { return sizeButton_; }
    QLabel* aspectLabel() const { return aspect_; }
    QPushButton* barsButton() const { return barsButton_; }
    QMenu* barsMenu() const { return barsMenu_; }
    QPushButton* colourWell() const { return well_; }
    QPushButton* keyButton() const { return keyButton_; }
    QPushButton* previousKeyButton() const { return previousKey_; }
    QPushButton* nextKeyButton() const { return nextKey_; }
    QMenu* motionMenu() const { return motionMenu_; }
    QLabel* rangeLabel() const { return range_; }
    QPushButton* placeButton() const { return place_; }
    QComboBox* aspectPicker() const { return aspectPicker_; }
    QPushButton* resetCropButton() const { return resetCrop_; }
    QPushButton* hideButton() const { return hide_; }
    QPushButton* backwardButton() const { return backward_; }
    QPushButton* forwardButton() const { return forward_; }
    CanvasSlider* barsSlider() const { return perEdge_; }
    const std::vector<CanvasSlider*>& poseSliders() const { return poseSliders_; }
    const std::vector<CanvasSlider*>& cropSliders() const { return cropSliders_; }

    // What the controls do, for the tests and accessibility.
    void setBackground(const QColor& picked);
    void openCustomSize();
    void openChooser();
    void resetTransform();

private:
    QWidget* buildHeader();
    QWidget* buildCanvasPage();
    QWidget* buildTransformPage();
    QWidget* buildCropPage();
    QWidget* buildLayerControls();
    void refresh();
    void refreshHeader();
    void refreshCanvas();
    void refreshTransform();
    void refreshCrop();
    void refreshLayerControls();
    void sendMotion(const ClipMotion& motion, bool newStep);

    MainExecutor& main_;
    Inputs inputs_;
    Callbacks callbacks_;

    QPushButton *layerButton_, *addButton_;
    ElidedPicker* layerTitle_;
    QMenu *layerMenu_, *addMenu_;
    Segmented* tabs_;
    QScrollArea* scroll_;
    QStackedWidget* pages_;
    QWidget *canvasPage_, *transformPage_, *cropPage_;
    QWidget *layerControls_, *transformSection_, *cropSection_;

    QPushButton *presetButton_, *swap_, *well_, *sizeButton_, *barsButton_, *resetCanvas_;
    QMenu *presetMenu_, *barsMenu_;
    QLabel* aspect_;
    CanvasSlider* perEdge_;

    Segmented *scaling_, *timing_;
    QComboBox* blend_;
    QPushButton *resetTransform_, *previousKey_, *keyButton_, *nextKey_, *motionButton_;
    QMenu* motionMenu_;
    QWidget* timingRow_;
    QLabel *range_, *hint_;
    std::vector<CanvasSlider*> poseSliders_;

    QComboBox* aspectPicker_;
    std::vector<CanvasSlider*> cropSliders_;
    QPushButton* resetCrop_;

    QPushButton *hide_, *backward_, *forward_, *delete_, *place_;
};

}  // namespace kelmo
