#pragma once
// The "Ask Kelmo" sheet: a question field with Ask/Stop, three quick topics and the
// topic browser, the chosen topic's numbered guide filled with the session's facts,
// and a footer on what runs on this computer. It reads the studio and never changes
// the document; closing it stops a lookup.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "assist/GradeHelp.h"
#include "assist/HelpSnapshot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kelmo {

class LensButton;
class Studio;

class GradeHelpSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 500;

    // `model`: the on-device language model the questions may go to.
    GradeHelpSheet(Studio& studio, std::shared_ptr<LanguageModel> model, QWidget* parent = nullptr);
    ~GradeHelpSheet() override;

    GradeHelp& flow() { return *flow_; }
    QLineEdit* questionField() const { return question_; }
    LensButton* askButton() const { return ask_; }
    LensButton* doneButton() const { return done_; }
    QToolButton* browseButton() const { return browse_; }
    QMenu* browseMenu() const { return menu_; }
    QLabel* statusLineLabel() const { return statusLine_; }
    QLabel* topicTitleLabel() const { return topicTitle_; }
    QLabel* topicStatusLabel() const { return topicStatus_; }
    QLabel* footerLabel() const { return footer_; }
    QLabel* captionLabel() const { return caption_; }
    QScrollArea* guideArea() const { return scroll_; }
    const std::vector<LensButton*>& quickButtons() const { return quick_; }
    // The guide's rows as drawn: number and text labels, in order.
    const std::vector<std::pair<QLabel*, QLabel*>>& stepLabels() const { return steps_; }
    // The topic the guide area shows (none while looking up).
    std::optional<HelpTopic> shownGuide() const { return shownGuide_; }

    // Brings every widget in line with the studio and the flow.
    void refresh();

signals:
    // The Done button.
    void doneClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void questionEdited(const QString& text);
    void rebuildGuide(HelpTopic topic, const std::vector<std::string>& steps);
    void showLookingUp();

    Studio& studio_;
    std::unique_ptr<GradeHelp> flow_;
    QLabel* statusLine_ = nullptr;
    LensButton* done_ = nullptr;
    QLineEdit* question_ = nullptr;
    LensButton* ask_ = nullptr;
    std::vector<LensButton*> quick_;
    QToolButton* browse_ = nullptr;
    QMenu* menu_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* guide_ = nullptr;
    QLabel* topicTitle_ = nullptr;
    QLabel* topicStatus_ = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> steps_;
    QLabel* footer_ = nullptr;
    QLabel* caption_ = nullptr;
    QCheckBox* modelSwitch_ = nullptr;
    std::optional<HelpTopic> shownGuide_;
    std::vector<std::string> shownSteps_;
    bool shownLookingUp_ = false;
};

}  // namespace kelmo
