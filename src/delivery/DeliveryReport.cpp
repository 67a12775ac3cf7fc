/*
 * Turns one run's result into the texts and choices of the report, without changing the result.
 * ReceiptModel::of gathers them, taking its title, counts, shared files and retry count from the
 * functions above it, so the parts agree on what was saved and what is left.
 */
#include "delivery/DeliveryReport.h"

namespace kelmo {

namespace {
constexpr const char* kJoin = "  \u00b7  ";
}

std::string deliveryTitle(const DeliveryResult& result) {
    if (result.cancelled) return "Export cancelled";
    // Files saved by earlier runs mark this run as a retry. With 3 from before and 2 now, and
    // nothing left over, the title is "5 files ready".
    if (!result.savedBefore.empty()) {
        if (!result.failed.empty() || !result.unfinished.empty() || result.unavailable > 0) return "Retry finished";
        return std::to_string(result.savedBefore.size() + result.saved.size()) + " files ready";
    }
    if (result.saved.empty()) return "Export failed";
    // The plural follows the total, not the saved count: "Exported 1 of 2 files".
    return "Exported " + std::to_string(result.saved.size()) + " of " + std::to_string(result.total) +
           (result.total == 1 ? " file" : " files");
}

std::string deliverySummary(const DeliveryResult& result) {
    std::string line = std::to_string(result.savedBefore.size() + result.saved.size()) + " saved";
    if (!result.failed.empty()) line += kJoin + std::to_string(result.failed.size()) + " failed";
    if (result.unavailable > 0) line += kJoin + std::to_string(result.unavailable) + " unavailable";
    if (!result.unfinished.empty()) line += kJoin + std::to_string(result.unfinished.size()) + " unfinished";
    return line;
}

std::vector<Url> allSaved(const DeliveryResult& result) {
    std::vector<Url> files = result.savedBefore;
    files.insert(files.end(), result.saved.begin(), result.saved.end());
    return files;
}

std::vector<Frame> itemsToRetry(const DeliveryResult& result) {
    std::vector<Frame> items = result.failed;
    items.insert(items.end(), result.unfinished.begin(), result.unfinished.end());
    return items;
}

ReceiptModel ReceiptModel::of(const DeliveryResult& result) {
    ReceiptModel model;
    model.title = deliveryTitle(result);
    // Cancelling outranks messages for the tone and symbol, but the messages are still shown as
    // attention text below.
    if (result.cancelled) {
        model.tone = Tone::cancelled;
        model.symbol = "stop.circle";
    } else if (!result.messages.empty()) {
        model.tone = Tone::attention;
        model.symbol = "exclamationmark.triangle.fill";
    } else {
        model.tone = Tone::done;
        model.symbol = "checkmark.circle.fill";
    }
    if (result.cancelled || !result.messages.empty()) model.summary = deliverySummary(result);
    model.folderPath = result.folder.path();
    if (!result.messages.empty()) {
        std::string text;
        for (const std::string& message : result.messages) {
            if (!text.empty()) text += "\n\n";
            text += message;
        }
        model.attention = std::move(text);
    }
    model.shared = allSaved(result);
    // Unavailable items alone bring no retry button, as itemsToRetry does not include them. The
    // "Resume" number counts failed items too: 1 failed and 2 unfinished give "Resume 3".
    if (!result.failed.empty() || !result.unfinished.empty()) {
        model.retryLabel =
            result.unfinished.empty() ? std::string("Retry failed") : "Resume " + std::to_string(itemsToRetry(result).size());
        model.largeControls = false;
    }
    return model;
}

}  // namespace kelmo
