#pragma once
// The export-one-movie popover of the timeline editor (under its toolbar button, the
// arrow pointing at it) and the card that covers the editor while the movie is written.
#include <QWidget>

#include "ui/Popover.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelmo {

class ElidedLabel;
class LensButton;
class MovieDeliveryOptions;
class TimelineStudio;

class TimelineExportPopover : public Popover {
    Q_OBJECT

public:
    explicit TimelineExportPopover(TimelineStudio& editor, QWidget* parent = nullptr);
    // Reads the editor's settings, the first clip and the destination again.
    void refresh();
    // Shows the popover under `anchor`, its arrow pointing at the anchor's bottom edge.
    void popUp(QWidget* anchor);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    TimelineStudio& editor_;
    MovieDeliveryOptions* options_;
    QLabel* summary_;
    QLabel* note_;
    QLabel* sizeMessage_;
    QWidget* folderRow_;
    ElidedLabel* folder_;
    LensButton* elsewhere_;
    LensButton* main_;
};

class TimelineExportCard : public QWidget {
    Q_OBJECT

public:
    explicit TimelineExportCard(TimelineStudio& editor, QWidget* parent = nullptr);
    void refresh();
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineStudio& editor_;
    QLabel* title_;
    QProgressBar* progress_;
    QLabel* percent_;
    QPushButton* cancel_;
};

}  // namespace kelmo
