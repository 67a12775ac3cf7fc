// Writes the welcome screen's painting, LastLight.webp, 1672 × 941: a lake in the
// last light with a sailing boat, made from our own arithmetic (see
// src/app/LastLightPainting.h). Running it again gives the same bytes.
//
//   last-light [output path]     (default: resources/LastLight.webp)
#include <QGuiApplication>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/LastLightPainting.h"

int main(int argc, char** argv) {
    // Only the boat's outline is drawn by Qt, into memory: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string path = argc > 1 ? argv[1] : std::string(KELMO_RESOURCES) + "/" + kelmo::kLastLightFile;
    const std::vector<std::uint8_t> bytes = kelmo::encodeLastLight(kelmo::paintLastLight());
    if (bytes.empty()) {
        std::fprintf(stderr, "last-light: the painting could not be coded\n");
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "last-light: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return 0;
}
