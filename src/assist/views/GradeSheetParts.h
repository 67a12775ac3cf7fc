#pragma once
// The pieces of the Visual Grade sheet: the preview box (dark frame, wipe, busy
// capsule), a preset card, the summary area with its adjustments popover, and the
// icon-and-text label they share. Each shows what it is given; the sheet wires them
// to its model.
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>

#include "ui/Popover.h"

class QVBoxLayout;

namespace kelmo {

class ElidedLabel;
class GradeWipe;
class Spinner;

// A symbol and a text side by side.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& text, const QColor& color, const QColor& symbolColor = QColor());
    void setWrap(bool on);
    QString text() const;
    QLabel& label() const { return *text_; }

private:
    QLabel *icon_ = nullptr, *text_ = nullptr;
    int side_ = 14;
};

// The preview box: a dark rounded frame, the wipe over it when there is a before
// picture, and the busy capsule on top while busy.
class GradePreviewBox : public QWidget {
    Q_OBJECT

public:
    explicit GradePreviewBox(QWidget* parent = nullptr);
    GradeWipe& wipe() const { return *wipe_; }
    // An empty busy text hides the capsule; a null before picture hides the wipe.
    void show(const QImage& before, const QImage& after, const QString& busy);
    QString busyText() const;
    bool capsuleShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    GradeWipe* wipe_ = nullptr;
    QWidget* capsule_ = nullptr;
    QLabel* capsuleText_ = nullptr;
};

// A preset card: thumbnail, gradient, title, and the check and accent border while selected.
class PresetCard : public QAbstractButton {
    Q_OBJECT

public:
    PresetCard(const QString& title, QWidget* parent = nullptr);
    void show(const QImage& thumbnail, bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {135, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage thumbnail_;
    bool selected_ = false;
};

// What the summary shows, as the sheet computes it.
struct SummaryContent {
    QString warning;  // when set, nothing else shows
    bool hasAnalysis = false;
    bool visionResults = false;
    bool hasProposal = false;
    bool usedModel = false;
    QString note;
    std::vector<std::string> lines;  // the adjustments
    QString hint;
    QString versionLetter = QStringLiteral("A");
};

// The adjustments popover: every line under "Changes from Version X".
class AdjustmentsPopover : public Popover {
    Q_OBJECT

public:
    explicit AdjustmentsPopover(QWidget* parent = nullptr);
    void show(const QString& letter, const std::vector<std::string>& lines);
    QStringList texts() const;
    std::function<void()> onHidden;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    std::vector<QLabel*> labels_;
};

class GradeSummary : public QWidget {
    Q_OBJECT

public:
    explicit GradeSummary(QWidget* parent = nullptr);
    void show(const SummaryContent& content, bool popoverShown);

    std::function<void()> onToggleAdjustments;
    std::function<void()> onPopoverClosed;

    SymbolLabel& warning() const { return *warning_; }
    SymbolLabel& source() const { return *source_; }
    QLabel& note() const { return *note_; }
    QAbstractButton& adjustments() const { return *button_; }
    QString adjustmentText() const;
    QString moreText() const;
    QLabel& hint() const { return *hint_; }
    AdjustmentsPopover& popover() const { return *popover_; }

private:
    SymbolLabel *warning_ = nullptr, *source_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel *note_ = nullptr, *hint_ = nullptr, *more_ = nullptr;
    ElidedLabel* lines_ = nullptr;
    QAbstractButton* button_ = nullptr;
    AdjustmentsPopover* popover_ = nullptr;
};

}  // namespace kelmo
