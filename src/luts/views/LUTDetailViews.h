#pragma once
// The detail side of the LUT browser: the previous/next bar, the large preview with
// its comparison, waiting and error layers, and the strength row. Each shows the
// browser's state when told to and writes back only through the browser.
#include <QWidget>

#include <vector>

#include "projects/LUTOption.h"

class QLabel;
class QSlider;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class GradeWipe;
class LocalLUTBrowser;
class LUTWaiting;
class Spinner;

// A small bordered button of the bars; a checkable one shows its checked state.
QToolButton* barButton(const QString& text, const QString& symbol, QWidget* parent);
// Shows a symbol on the button, drawing it only when it differs from the one shown.
void showSymbol(QToolButton* button, const QString& symbol, const QColor& color);

class LUTNavigationBar : public QWidget {
    Q_OBJECT

public:
    LUTNavigationBar(LocalLUTBrowser& browser, QWidget* parent = nullptr);
    // `options`: the visible list, as the grid shows it.
    void refresh(const std::vector<LUTOption>& options);

    QToolButton *previous, *next, *star, *compare, *expand;
    QLabel* counter;
    ElidedLabel* title;

private:
    LocalLUTBrowser& browser_;
};

class LUTStrengthRow : public QWidget {
    Q_OBJECT

public:
    LUTStrengthRow(LocalLUTBrowser& browser, QWidget* parent = nullptr);
    void refresh();

    QSlider* slider;
    QLabel *percent, *cameraNote;
    QToolButton* reset;

private:
    LocalLUTBrowser& browser_;
    QWidget *lookRow_, *cameraRow_;
};

class LUTLargePreview : public QWidget {
    Q_OBJECT

public:
    LUTLargePreview(LocalLUTBrowser& browser, LUTWaiting& waiting, QWidget* parent = nullptr);
    void refresh();

    GradeWipe* wipe;
    QToolButton* expandOverlay;
    QLabel* errorBox;
    Spinner* spinner;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    LocalLUTBrowser& browser_;
    LUTWaiting& waiting_;
    const void* shownBefore_ = nullptr;
    const void* shownAfter_ = nullptr;
};

}  // namespace kelmo
