#pragma once
// The V-Log clip grade the clip benchmarks develop with, and the cube library it needs
// (the camera conversions and Winter), so each measures the same per-frame work.
#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/Cube.h"
#include "engine/develop/Develop.h"
#include "platform/core/Url.h"
#include "records/Grade.h"

#include <string>

namespace kelmo::bench {

inline const Engine::CubeLibrary& cameraAndWinterCubes() {
    static const Engine::CubeLibrary table = [] {
        Engine::CubeLibrary t(builtInCameraCubes().begin(), builtInCameraCubes().end());
        t.emplace("Winter", Cube::loadWinter(Url::fromFilePath(std::string(KELMO_RESOURCES) + "/Winter.rgba")));
        return t;
    }();
    return table;
}

// The conversion, the sliders and Winter at 0.8: per-pixel steps only.
inline Grade vLogClipGrade() {
    Grade g;
    g.camera = "Panasonic V-Log → SDR";
    g.exposure = 0.25;
    g.warmth = 12;
    g.tint = -6;
    g.shadows = 20;
    g.highlights = -35;
    g.contrastAmount = 18;
    g.color = 10;
    g.look = "Winter";
    g.mix = 0.8;
    return g;
}

}  // namespace kelmo::bench
