#pragma once
// The transport bar's symbols, drawn as the system's symbols look: play, pause,
// scissors, and the speaker with sound waves or struck through.
#include <QColor>
#include <QIcon>

namespace kelmo {

enum class TransportSymbol { play, pause, scissors, speaker, speakerMuted };

// The symbol in `colour` on a transparent square of `size` device-independent pixels.
QIcon transportIcon(TransportSymbol symbol, const QColor& colour, int size = 16);

}  // namespace kelmo
