#pragma once
// The rules of the Denoise sheet, apart from its widgets: the amounts it opens with,
// the presets, the scopes it offers, the shots an Apply reaches, when Apply is off,
// its title and the confirmation before a batch. The facts it needs of the studio are
// handed in, so every rule is a plain function of state.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "inspector/DetailPatch.h"
#include "records/Frame.h"

namespace kelmo {

struct NoiseAmounts {
    double reduction = 0, keepDetail = 50, temporal = 0;
    friend bool operator==(const NoiseAmounts&, const NoiseAmounts&) = default;
};

enum class NoisePreset { off, gentle, strong };

// What the studio says, gathered by the sheet on every change.
struct NoiseStudioFacts {
    bool choosing = false;          // shot-choosing mode
    std::size_t selectionCount = 0; // chosen shots
    std::size_t itemCount = 0;      // shots in the document
    bool snapshotCurrent = false;   // the sheet's snapshot still matches the studio
    bool preparing = false;         // some shot still waits for its first decode
};

struct NoiseScopeChoice {
    int scope = 0;  // 0 this shot, 1 the chosen shots, 2 the whole shoot
    std::string title;
    friend bool operator==(const NoiseScopeChoice&, const NoiseScopeChoice&) = default;
};

class NoiseStudioModel {
public:
    explicit NoiseStudioModel(Frame shot);

    const Frame& shot() const { return shot_; }
    bool isClip() const { return clip_; }

    // The amounts a grade opens with: its own noise reduction, else its temporal amount
    // alone (clips only: a photo's stored temporal amount counts as none), else the
    // proposal (photo 50 / 60, clip 20 / 60 / 65). Stored values are kept inside
    // 0..100; a value that is not finite takes the proposal's.
    static NoiseAmounts initialAmounts(const Grade& grade, bool clip);
    static NoiseAmounts presetAmounts(NoisePreset preset, bool clip);
    // What a slider stores: the nearest whole number, halves away from zero.
    static double sliderValue(double value);

    const NoiseAmounts& amounts() const { return amounts_; }
    void setReduction(double value) { amounts_.reduction = sliderValue(value); }
    void setKeepDetail(double value) { amounts_.keepDetail = sliderValue(value); }
    void setTemporal(double value) { amounts_.temporal = sliderValue(value); }
    void applyPreset(NoisePreset preset) { amounts_ = presetAmounts(preset, clip_); }
    // The temporal amount the rules see: 0 for a photo.
    double temporal() const { return clip_ ? amounts_.temporal : 0; }

    double centerX() const { return centerX_; }
    double centerY() const { return centerY_; }
    // A navigator drag: each fraction clamped to 0..1, a NaN becomes 0.
    void setCenter(double x, double y);
    DetailPatch patch(double displayScale) const;

    int scope() const { return scope_; }
    void setScope(int scope) { scope_ = scope; }
    // "This shot", "Selection · n" (choosing, 2 ≤ n < all), "Whole shoot · n" (n ≥ 2).
    static std::vector<NoiseScopeChoice> scopeChoices(const NoiseStudioFacts& facts);
    // The shots an Apply reaches: the shot, the chosen ones or all of them; only the
    // clips when just the temporal amount is set.
    std::vector<Frame> targets(const std::vector<Frame>& chosen, const std::vector<Frame>& all) const;
    // The temporal amount Apply hands the studio: none for a photo.
    std::optional<double> appliedTemporal() const;

    // Apply is off for a stale snapshot, without a pair for exactly the current patch,
    // under a message, or beyond this shot while shots still prepare.
    bool applyEnabled(const NoiseStudioFacts& facts, const std::optional<DetailPatch>& pairPatch,
                      const DetailPatch& current, bool hasMessage) const;
    static std::string applyTitle(std::size_t targetCount);
    static bool needsConfirmation(std::size_t targetCount) { return targetCount >= 2; }
    static std::string confirmationTitle(std::size_t targetCount);
    std::string confirmationMessage() const;

    // The labels and captions that follow the shot and the pair.
    std::string spatialLabel() const { return clip_ ? "Spatial" : "Noise reduction"; }
    std::string explanation(std::optional<int> pairNeighbours) const;
    static std::string caption(bool hasPair, bool coversWhole);

private:
    Frame shot_;
    bool clip_;
    NoiseAmounts amounts_;
    double centerX_ = 0.5, centerY_ = 0.5;
    int scope_ = 0;
};

}  // namespace kelmo
