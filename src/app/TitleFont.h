#pragma once
// The welcome headline's second line is set in Instrument Serif Italic, a font file
// among the resources, registered for this process on first use. Without the file, or
// when it does not register as that family with an italic style, the system's serif
// italic stands in (at a smaller size, as its letters run larger).
#include <QFont>
#include <QString>

namespace kelmo {

struct TitleFontChoice {
    QString family;  // the registered family, or empty for the stand-in
    bool custom() const { return !family.isEmpty(); }
};

// Registers the font file at `path` and checks what it gave.
TitleFontChoice registerTitleFont(const QString& path);
// The process's choice, from the resource folder, made once.
const TitleFontChoice& titleFontChoice(const QString& resources);

inline constexpr const char* kTitleFontFile = "InstrumentSerif-Italic.ttf";
inline constexpr const char* kTitleFontFamily = "Instrument Serif";

// The title font for the layout scale `s`: the custom font at 112 × s, otherwise the
// system serif italic at 92 × s.
QFont titleFont(const TitleFontChoice& choice, double scale);

}  // namespace kelmo
