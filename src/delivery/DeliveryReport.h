#pragma once
// What the export report shows for one run's result: the headline and its symbol,
// the counts line and when it shows, the retry button, which files can be shared
// and revealed, and the size of the controls. Worked out from the result alone.
#include "delivery/DeliveryResult.h"

#include <optional>
#include <string>
#include <vector>

namespace kelmo {

// The report's headline: "Export cancelled", "Retry finished", "N files ready",
// "Export failed" or "Exported N of M file(s)".
std::string deliveryTitle(const DeliveryResult& result);
// The counts, joined by "  ·  ": "N saved", then "N failed", "N unavailable" and
// "N unfinished" where there are any.
std::string deliverySummary(const DeliveryResult& result);

// Every saved file of the export: the earlier runs' first, then this run's.
std::vector<Url> allSaved(const DeliveryResult& result);
// The items a retry exports: the failed, then the unfinished.
std::vector<Frame> itemsToRetry(const DeliveryResult& result);

struct ReceiptModel {
    enum class Tone { cancelled, attention, done };
    std::string title;
    Tone tone = Tone::done;
    std::string symbol;                    // "stop.circle", "exclamationmark.triangle.fill", "checkmark.circle.fill"
    std::optional<std::string> summary;    // only for a cancelled run or one with messages
    std::string folderPath;                // decoded, as the user reads it
    std::optional<std::string> attention;  // the messages joined by blank lines
    std::vector<Url> shared;               // what Share and "Show in Files" take; empty: neither shows
    std::optional<std::string> retryLabel; // "Resume N" or "Retry failed"
    bool largeControls = true;             // regular beside a retry button

    static ReceiptModel of(const DeliveryResult& result);
};

inline constexpr const char* kRetryHelp = "Retry failed and unfinished files only. Completed files stay untouched.";

}  // namespace kelmo
