/*
 * Checks the sets of file extensions and the questions asked of a path: clip, RAW, supported or
 * sound. The path is judged by its text alone, so none of these files has to exist.
 */
#include "records/FileKinds.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(FileKinds, SetsHoldTheirKinds) {
    EXPECT_EQ(clipExtensions().size(), 3u);
    EXPECT_EQ(rawExtensions().size(), 24u);
    EXPECT_EQ(supportedExtensions().size(), 34u);
    EXPECT_EQ(soundExtensions().size(), 13u);
    ASSERT_EQ(rawExtensionsInOrder().size(), 24u);
    EXPECT_EQ(rawExtensionsInOrder().front(), "rw2");
    EXPECT_EQ(rawExtensionsInOrder().back(), "gpr");
    // Looks up each ordered entry in the set, so an extension changed in one of them and not in
    // the other fails here or at the sizes above.
    for (auto raw : rawExtensionsInOrder()) EXPECT_EQ(rawExtensions().count(std::string(raw)), 1u) << raw;
}

TEST(FileKinds, DecidedByTheLowerCasedExtension) {
    // The kinds overlap: the clips here also count as sounds, while song.FLAC is a sound but not
    // supported. Just the part after the last dot of the file name decides, so clip.tar.mp4 is a
    // clip and the dot in the folder a.mov is ignored.
    struct Case {
        const char* path;
        bool clip, raw, supported, sound;
    } cases[] = {
        {"/a/IMG_0001.CR3", false, true, true, false},
        {"/a/C0001.MOV", true, false, true, true},
        {"/a/photo.JPG", false, false, true, false},
        {"/a/photo.Tif", false, false, true, false},
        {"/a/scan.3FR", false, true, true, false},
        {"/a/look.cube", false, false, false, false},
        {"/a/anim.gif", false, false, false, false},
        {"/a/song.FLAC", false, false, false, true},
        {"/a/take.m4v", true, false, true, true},
        {"/a/.mov", false, false, false, false},  // a hidden file without an extension
        {"/a.mov/readme", false, false, false, false},
        {"clip.tar.mp4", true, false, true, true},
        {"noextension", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isClipFile(c.path), c.clip) << c.path;
        EXPECT_EQ(isRawFile(c.path), c.raw) << c.path;
        EXPECT_EQ(isSupportedFile(c.path), c.supported) << c.path;
        EXPECT_EQ(isSoundFile(c.path), c.sound) << c.path;
    }
    EXPECT_EQ(lowercaseExtension("/x/Y.HeIc"), "heic");
}

}  // namespace
}  // namespace kelmo
