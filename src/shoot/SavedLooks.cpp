// The stored bookmark list and its JSON form.
#include "shoot/SavedLooks.h"

#include "records/Uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelmo::shoot {
namespace {

// The list, or none when the data is not a readable list of bookmarks.
std::optional<std::vector<SavedRecipe>> decode(const std::string& data) {
    // Exceptions are turned off for this parse, so malformed text comes back as a discarded value
    // and is tested on the next line.
    const nlohmann::json json = nlohmann::json::parse(data, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<SavedRecipe> list;
    for (const nlohmann::json& item : json) {
        // One bad item rejects the whole list instead of being dropped: store would otherwise
        // write back a shortened list as if nothing had been lost.
        if (!item.is_object()) return std::nullopt;
        const auto text = item.find("text"), strength = item.find("strength"), consistency = item.find("consistency");
        if (text == item.end() || strength == item.end() || consistency == item.end()) return std::nullopt;
        if (!text->is_string() || !strength->is_number() || !consistency->is_number()) return std::nullopt;
        list.push_back({text->get<std::string>(), strength->get<double>(), consistency->get<double>()});
    }
    return list;
}

double unitOrZero(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0; }

}  // namespace

SavedRecipe reusable(SavedRecipe recipe) {
    recipe.strength = unitOrZero(recipe.strength);
    recipe.consistency = unitOrZero(recipe.consistency);
    return recipe;
}

std::vector<SavedRecipe> SavedLooks::recipes() const {
    const std::optional<std::string> data = defaults_.data(kSavedLooksKey);
    if (!data) return {};
    // Missing and unreadable data look alike to callers, so store decodes the raw data again to
    // tell them apart.
    return decode(*data).value_or(std::vector<SavedRecipe>{});
}

bool SavedLooks::contains(const SavedRecipe& recipe) const {
    const auto list = recipes();
    return std::find(list.begin(), list.end(), recipe) != list.end();
}

// Equality is tested on the stored list because rest has already lost every entry with this text.
// With "A" stored at strength 0.5, toggling "A" at 0.7 finds no equal entry and puts the new one
// first; toggling 0.7 again finds it and writes only rest.
void SavedLooks::toggle(const SavedRecipe& recipe) {
    const std::vector<SavedRecipe> stored = recipes();
    std::vector<SavedRecipe> rest;
    for (const SavedRecipe& r : stored)
        if (r.text != recipe.text) rest.push_back(r);
    if (std::find(stored.begin(), stored.end(), recipe) == stored.end()) rest.insert(rest.begin(), recipe);
    store(rest);
}

void SavedLooks::remove(const std::string& text) {
    std::vector<SavedRecipe> rest;
    for (const SavedRecipe& r : recipes())
        if (r.text != text) rest.push_back(r);
    store(rest);
}

void SavedLooks::store(const std::vector<SavedRecipe>& recipes) {
    // Starts as an explicit array so that an empty list is written as one; a default json value is
    // null, which decode rejects.
    nlohmann::json json = nlohmann::json::array();
    for (const SavedRecipe& r : recipes) {
        // JSON has no form for these; the list stays as it was.
        if (!std::isfinite(r.strength) || !std::isfinite(r.consistency)) return;
        json.push_back({{"text", r.text}, {"strength", r.strength}, {"consistency", r.consistency}});
    }
    std::string encoded;
    try {
        encoded = json.dump();
    } catch (const nlohmann::json::exception&) {
        return;  // a text that is not UTF-8
    }
    // The old data must be copied before the write below replaces it. The random part of the key
    // keeps one rescued copy from overwriting another.
    if (const auto old = defaults_.data(kSavedLooksKey); old && !old->empty() && !decode(*old))
        defaults_.setData(std::string(kSavedLooksKey) + ".unreadable." + Uuid::random().string(), *old);
    defaults_.setData(kSavedLooksKey, encoded);
}

}  // namespace kelmo::shoot
