#pragma once
// The Denoise sheet's state against the studio, apart from its widgets: the rules
// (NoiseStudioModel) with the facts the studio gives now, the detail task of the
// sheet's snapshot, and Apply with its confirmation. Closing the sheet drops it, and
// with it the reader and its full-size source. Main thread only.
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inspector/NoiseDetailTask.h"
#include "inspector/NoiseStudioModel.h"
#include "projects/GradeSnapshot.h"

namespace kelmo {

class Studio;

class DenoiseSheet : public QObject {
    Q_OBJECT

public:
    // `reader` and `queue` default to a new reader on a serial queue of its own.
    DenoiseSheet(Studio& studio, GradeSnapshot snapshot, double displayScale,
                 std::shared_ptr<NoiseReader> reader = nullptr, std::shared_ptr<Executor> queue = nullptr,
                 QObject* parent = nullptr);
    ~DenoiseSheet() override;

    Studio& studio() const { return studio_; }
    const GradeSnapshot& snapshot() const { return *snapshot_; }
    NoiseStudioModel& model() { return model_; }
    const NoiseStudioModel& model() const { return model_; }
    const NoiseDetailTask& detail() const { return detail_; }

    NoiseStudioFacts facts() const;
    DetailPatch patch() const { return model_.patch(displayScale_); }
    double displayScale() const { return displayScale_; }
    void setDisplayScale(double scale);
    std::vector<NoiseScopeChoice> scopeChoices() const { return NoiseStudioModel::scopeChoices(facts()); }
    std::vector<Frame> targets() const;
    bool applyEnabled() const;
    std::string applyTitle() const { return NoiseStudioModel::applyTitle(targets().size()); }
    bool confirming() const { return confirming_; }

    // Every edit of the amounts, the centre or the scope goes through here, so the
    // detail follows.
    void setReduction(double value);
    void setKeepDetail(double value);
    void setTemporal(double value);
    void applyPreset(NoisePreset preset);
    void setCenter(double x, double y);
    void setScope(int scope);

    // The Apply button: one target applies at once, more ask first. True when the
    // sheet may close (the studio took the settings).
    bool pressApply();
    // The confirmation's buttons.
    bool confirm();
    void cancelConfirmation();

signals:
    // The sheet's state or its detail changed.
    void changed();

private:
    bool apply();
    void refreshDetail();

    Studio& studio_;
    std::shared_ptr<const GradeSnapshot> snapshot_;
    double displayScale_;
    NoiseStudioModel model_;
    NoiseDetailTask detail_;
    bool confirming_ = false;
};

}  // namespace kelmo
