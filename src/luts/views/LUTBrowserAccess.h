#pragma once
// What the LUT browser asks of the program around it: the LUT folders the user granted,
// keeping access to files the user chose, and the "Preview LUTs" panel.
#include <optional>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

class Studio;

class LUTBrowserAccess {
public:
    virtual ~LUTBrowserAccess() = default;
    // The folder granted for the Downloads source (`downloads`) or the Resolve source,
    // with access to it regained; with `ask`, the folder panel first. None when no
    // folder is granted, it is no longer readable, or the panel was cancelled.
    virtual std::optional<Url> grantLUTFolderAccess(bool downloads, bool ask) = 0;
    // Keeps read access to files the user chose, across launches.
    virtual void rememberFileAccess(const std::vector<Url>& urls) = 0;
    // The "Preview LUTs" panel: several .cube files; empty when cancelled.
    virtual std::vector<Url> choosePreviewFiles() = 0;
};

// The studio's: its LUT folder grants, its panels through its dialogs and its store of
// file access.
class StudioLUTBrowserAccess final : public LUTBrowserAccess {
public:
    explicit StudioLUTBrowserAccess(Studio& studio) : studio_(studio) {}
    std::optional<Url> grantLUTFolderAccess(bool downloads, bool ask) override;
    void rememberFileAccess(const std::vector<Url>& urls) override;
    std::vector<Url> choosePreviewFiles() override;

private:
    Studio& studio_;
};

}  // namespace kelmo
