#pragma once
// Small pieces that the timeline inspector's pages share: secondary notes, link
// buttons and symbol buttons (dividers come from the export sheet's pieces).
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class QFrame;

namespace kelmo {

QLabel* secondaryNote(const QString& text, QWidget* parent, bool wrap = true);
QPushButton* linkButton(const QString& text, QWidget* parent);
// A flat button showing one of the program's symbols, its help and accessibility
// label set to `words`.
QPushButton* symbolButton(const QString& symbol, const QString& words, QWidget* parent);
void setSymbol(QPushButton* button, const QString& symbol, const QString& words);

}  // namespace kelmo
