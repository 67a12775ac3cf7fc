#pragma once
// What the crash test's harness and driver agree on: where the project, the shots and
// the user defaults live below the test folder, and the edits. Edit n (from 1) sets
// the exposure of shot n mod M to n / 1,000,000, so a document holds the edits up to
// some number C exactly when every shot holds the last edit up to C that touched it;
// C is read back from the largest exposure.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/core/Url.h"
#include "projects/Session.h"

namespace kelmo::crash {

struct Layout {
    std::filesystem::path dir;

    std::filesystem::path shots() const { return dir / "shots"; }
    std::filesystem::path projectFolder() const { return dir / "project"; }
    Url project() const { return Url::fromFilePath((projectFolder() / "Crash.kelmo").string()); }
    std::filesystem::path defaults() const { return dir / "defaults"; }
};

// The exposure edit n gives its shot.
double editExposure(std::int64_t n);
// The shot edit n touches, of `shots`.
std::size_t editedShot(std::int64_t n, std::size_t shots);
// The number of the last edit a document holds, or none when its shots hold no state
// that edits 1…C give for any C (a torn or mixed document).
std::optional<std::int64_t> editsIn(const ShotList& items);

// The untouched document of `shots` photos below the layout's shot folder.
Session initialDocument(const Layout& layout, std::size_t shots);

}  // namespace kelmo::crash
