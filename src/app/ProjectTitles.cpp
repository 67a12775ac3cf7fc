#include "app/ProjectTitles.h"

#include "records/FileKinds.h"

namespace kelmo {

namespace {
// The name without its last extension; a leading dot does not start one.
std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}
}  // namespace

std::string projectDisplayName(const Url& url) {
    std::string name = withoutExtension(url.lastPathComponent());
    if (lowercaseExtension(name) == "kelmo") name = withoutExtension(name);
    return name;
}

}  // namespace kelmo
