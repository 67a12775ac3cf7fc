#include "viewer/views/TrimSheet.h"

#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "platform/qt/audio/QtAudioOutput.h"
#include "studio/LivePlayback.h"
#include "viewer/views/TrimStudio.h"

namespace kelmo {

void registerTrimSheet(SheetHost& host) {
    host.registerSheet(SheetKind::trim, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        Studio& studio = kelmo.studio();
        LivePlayback::Options playing;
        playing.audio = std::make_shared<QtAudioOutput>();
        TrimStudio::Options options;
        options.playback = std::make_shared<LivePlayback>(studio.main(), playing);
        return TrimStudio::make(studio, sheet, std::move(options));
    });
}

}  // namespace kelmo
