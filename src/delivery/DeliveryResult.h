#pragma once
// The report of one export run: what was saved, what failed and why, what was left
// unfinished, and the settings to export the rest again with.
#include "delivery/ExportRequest.h"
#include "platform/core/Url.h"
#include "records/Frame.h"
#include "records/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

struct DeliveryResult {
    Uuid id;                            // made when the report is built
    Url folder;                         // the destination folder of the run
    std::size_t total = 0;              // the items the run was given
    std::vector<Url> saved;             // this run's outputs, in saving order
    std::vector<std::string> messages;  // "<file name> — <sentence>", in item order
    bool cancelled = false;             // some item is unfinished: the run stopped early
    std::vector<Frame> failed;          // in item order
    std::vector<Frame> unfinished;      // the items after the saved, failed and unavailable ones
    std::size_t unavailable = 0;        // items whose first decode failed; not written
    StillFormat format = StillFormat::jpeg;
    ExportSizing sizing;
    std::optional<Url> project;         // the project file open when the run started
    std::vector<Url> savedBefore;       // outputs of earlier runs of the same export

    friend bool operator==(const DeliveryResult&, const DeliveryResult&) = default;
};

}  // namespace kelmo
