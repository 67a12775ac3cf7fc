#pragma once
// The export-one-movie popover of the timeline editor (a popup under its toolbar
// button) and the card that covers the editor while the movie is written.
#include <QFrame>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelmo {

class ElidedLabel;
class LensButton;
class MovieDeliveryOptions;
class TimelineStudio;

class TimelineExportPopover : public QFrame {
    Q_OBJECT

public:
    explicit TimelineExportPopover(TimelineStudio& editor, QWidget* parent = nullptr);
    // Reads the editor's settings, the first clip and the destination again.
    void refresh();
    // Shows the popover with its arrow edge under `anchor`.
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
    QPushButton* elsewhere_;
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
