#include "projects/ProjectNames.h"

#include "records/FileKinds.h"

namespace kelmo {

namespace {
// The name without its last extension (a leading dot does not start one).
std::string_view withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}
}  // namespace

bool isProjectFileName(std::string_view name) {
    const std::string extension = lowercaseExtension(name);
    return extension == "kelmo" || extension == "json";
}

bool isSnapshotFileName(std::string_view name) {
    return lowercaseExtension(name) == "json" && lowercaseExtension(withoutExtension(name)) != "kelmo";
}

std::string projectTitle(const Url& url) {
    const std::string component = url.lastPathComponent();
    std::string_view name = withoutExtension(component);
    if (lowercaseExtension(name) == "kelmo") name = withoutExtension(name);
    return std::string(name);
}

}  // namespace kelmo
