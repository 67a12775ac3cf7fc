#pragma once
// Bookmarked look prompts with their Strength and Consistency, kept for the user
// (not the project) in the user defaults as one JSON array, newest first, at most
// one bookmark per text.
#include "platform/defaults/UserDefaults.h"

#include <string>
#include <vector>

namespace kelmo::shoot {

inline constexpr const char* kSavedLooksKey = "Kelmo.savedLooks.v1";

struct SavedRecipe {
    std::string text;
    double strength = 0;
    double consistency = 0;
    // Texts as strings, amounts by value (a NaN equals nothing).
    friend bool operator==(const SavedRecipe&, const SavedRecipe&) = default;
};

// The amounts of a bookmark as the sliders can take them: within 0…1, a value
// that is not a number counting as 0.
SavedRecipe reusable(SavedRecipe recipe);

class SavedLooks {
public:
    explicit SavedLooks(UserDefaults& defaults) : defaults_(defaults) {}

    // Decoded afresh on every call; anything unreadable reads as no bookmarks.
    std::vector<SavedRecipe> recipes() const;
    bool contains(const SavedRecipe& recipe) const;
    // Removes the bookmark when an equal one is stored (with every other of its
    // text); otherwise puts it first, replacing any of the same text.
    void toggle(const SavedRecipe& recipe);
    // Removes every bookmark with exactly this text.
    void remove(const std::string& text);

private:
    // Writes the list; an encoding failure leaves the stored data as it was. Data
    // that could not be read is first kept under a key of its own, so a bookmark
    // never silently destroys the user's list.
    void store(const std::vector<SavedRecipe>& recipes);

    UserDefaults& defaults_;
};

}  // namespace kelmo::shoot
