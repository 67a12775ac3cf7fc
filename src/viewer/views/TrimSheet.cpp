/*
 * Registers a factory that, on each call, builds a new player with its own audio output and hands
 * it to TrimStudio as an option.
 */
#include "viewer/views/TrimSheet.h"

#include "ui/SheetRegistry.h"
#include "platform/qt/audio/QtAudioOutput.h"
#include "studio/LivePlayback.h"
#include "studio/Studio.h"
#include "viewer/views/TrimStudio.h"

namespace kelmo {

void registerTrimSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::trim, [](Studio& studio, QDialog& sheet) -> QWidget* {
        LivePlayback::Options playing;
        // Created inside the factory, so no two calls share an output.
        playing.audio = std::make_shared<QtAudioOutput>();
        TrimStudio::Options options;
        options.playback = std::make_shared<LivePlayback>(studio.main(), playing);
        return TrimStudio::make(studio, sheet, std::move(options));
    });
}

}  // namespace kelmo
