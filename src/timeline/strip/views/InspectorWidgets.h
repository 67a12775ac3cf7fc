#pragma once
// Small pieces that the timeline inspector's pages share: secondary notes and symbol
// buttons (link buttons come from the look, dividers from the export sheet's pieces).
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/Appearance.h"

class QLabel;
class QFrame;

namespace kelmo {

QLabel* secondaryNote(const QString& text, QWidget* parent, bool wrap = true);
// A flat button showing one of the program's symbols, its help and accessibility
// label set to `words`.
QPushButton* symbolButton(const QString& symbol, const QString& words, QWidget* parent);
void setSymbol(QPushButton* button, const QString& symbol, const QString& words);

}  // namespace kelmo
