#pragma once
// Tests of what is read beside a clip: a plain clip "C0001.MP4" in a fresh folder.
#include "support/BoxWriter.h"

#include <gtest/gtest.h>

namespace kelmo::test {

class ClipFolderTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    Url clip = folder.write("C0001.MP4", plainClip());
};

}  // namespace kelmo::test
