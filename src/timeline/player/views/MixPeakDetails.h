#pragma once
// The details of a peak check, 274 points wide, as a popup under the peak button:
// "Mix peak  ·  " with the value, the verdict, "Lower master to peak at −1 dBFS"
// when the peak is above -1 dBFS, and the caption; or the sentence of a failure.

#include <functional>
#include <optional>
#include <string>

#include "ui/Popover.h"

class QLabel;

namespace kelmo {

class LensButton;

class MixPeakDetails : public Popover {
    Q_OBJECT

public:
    static constexpr int kWidth = 274;

    explicit MixPeakDetails(QWidget* parent = nullptr);

    void show(std::optional<double> peak, const std::optional<std::string>& message);
    // Places the popup under `anchor`, centred on it, inside the anchor's screen.
    void popUp(QWidget* anchor);

    void setLowerMaster(std::function<void()> lower) { lower_ = std::move(lower); }
    void setClosed(std::function<void()> closed) { closed_ = std::move(closed); }

    QLabel* headline() const { return headline_; }
    QLabel* verdict() const { return verdict_; }
    LensButton* lowerButton() const { return lower_button_; }
    QLabel* caption() const { return caption_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* headline_;
    QLabel* verdict_;
    LensButton* lower_button_;
    QLabel* caption_;
    std::function<void()> lower_;
    std::function<void()> closed_;
};

}  // namespace kelmo
