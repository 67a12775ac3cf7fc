#pragma once
// The shots the studio and shell benchmarks fill their sets with: graded, every third
// with another look, every seventh picked, 500 to a folder.
#include <cstddef>
#include <string>

#include "records/Frame.h"

namespace kelmo::bench {

inline Frame shotAt(std::size_t i) {
    Frame frame{Url::fromFilePath("/shoot/day " + std::to_string(i / 500) + "/IMG_" + std::to_string(i) + ".JPG")};
    frame.grade.exposure = 0.3;
    frame.grade.shadows = 10;
    frame.grade.look = i % 3 ? "Honey" : "Clean";
    if (i % 7 == 0) frame.flag = ShotFlag::pick;
    return frame;
}

}  // namespace kelmo::bench
