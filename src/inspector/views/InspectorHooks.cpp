#include "inspector/views/InspectorHooks.h"

#include <QDialog>
#include <QVBoxLayout>

#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "inspector/views/CameraControls.h"
#include "inspector/views/NoiseStudio.h"
#include "records/FileKinds.h"

namespace kelmo {

void registerDenoiseSheet(SheetHost& host) {
    host.registerSheet(SheetKind::noise, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        auto snapshot = kelmo.studio().currentGradeSnapshot();
        if (!snapshot) return nullptr;
        auto state = std::make_unique<DenoiseSheet>(kelmo.studio(), std::move(*snapshot), sheet.devicePixelRatioF());
        return new NoiseStudio(std::move(state), &sheet);
    });
}

QWidget* makeCameraPanelColumn(Kelmo& kelmo) {
    Studio& studio = kelmo.studio();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new CameraControls(studio, [&studio] { studio.view().setLutBrowser(LUTRole::camera); }, column);
    layout->addWidget(controls);
    layout->addStretch(1);
    auto follow = [controls, &studio] {
        auto current = studio.currentFrame();
        controls->setVisible(current && isClipFile(current->url.path()));
    };
    QObject::connect(&studio, &Studio::changed, controls, follow);
    QObject::connect(&studio.view(), &ViewState::changed, controls, follow);
    follow();
    return column;
}

}  // namespace kelmo
