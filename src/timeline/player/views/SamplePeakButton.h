#pragma once
// The mixer's "Check peaks" button: starts a check of the full mix, shows its result
// in dBFS (light blue, or orange with a warning from full scale up), and opens the
// details under itself on a press of a result or by itself after a failure. Its state
// is a MixPeakCheck; the button only shows it.

#include <functional>
#include <memory>

#include "inspector/views/PanelButton.h"
#include "platform/dispatch/Executor.h"
#include "timeline/player/MixPeakCheck.h"

namespace kelmo {

class MixPeakDetails;

class SamplePeakButton : public PanelButton {
    Q_OBJECT

public:
    // `apply` receives the mix of "Lower master to peak at −1 dBFS".
    SamplePeakButton(MainExecutor& main, std::function<void(const TimelineMix&)> apply, QWidget* parent = nullptr,
                     std::shared_ptr<Executor> pool = nullptr, MixPeakCheck::Measure measure = {});
    ~SamplePeakButton() override;

    // The editor's current draft; a change of its cuts, sounds or master resets.
    void setDraft(const TimelineDraft& draft);

    MixPeakCheck& check() { return check_; }
    // The details popup (for tests and screenshots); null until first opened.
    MixPeakDetails* details() const { return details_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void openDetails();

    MixPeakCheck check_;
    std::function<void(const TimelineMix&)> apply_;
    MixPeakDetails* details_ = nullptr;
};

}  // namespace kelmo
