#include "app/TitleFont.h"

#include <QFontDatabase>
#include <QFileInfo>

#include <cmath>

namespace kelmo {

TitleFontChoice registerTitleFont(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return {};
    // Qt matches fonts by family and style, never by the PostScript name, so the file
    // is taken when it brought the family with an italic style.
    const QString family = QString::fromLatin1(kTitleFontFamily);
    if (!QFontDatabase::applicationFontFamilies(id).contains(family)) return {};
    for (const QString& style : QFontDatabase::styles(family))
        if (QFontDatabase::italic(family, style)) return {family};
    return {};
}

const TitleFontChoice& titleFontChoice(const QString& resources) {
    static const TitleFontChoice choice = registerTitleFont(resources + QLatin1Char('/') + QLatin1String(kTitleFontFile));
    return choice;
}

QFont titleFont(const TitleFontChoice& choice, double scale) {
    QFont font;
    if (choice.custom()) {
        font.setFamily(choice.family);
        font.setPixelSize(int(std::lround(112 * scale)));
    } else {
        font.setFamilies({QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        font.setPixelSize(int(std::lround(92 * scale)));
    }
    font.setItalic(true);
    return font;
}

}  // namespace kelmo
