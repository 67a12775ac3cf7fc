/*
 * Lays files beside a clip and checks which of them readSidecars returns, in what order, and when
 * it throws instead. The fixture's clip has the base name C0001, so the test files are that name
 * plus one of the suffixes in kSidecarSuffixes. Results are compared as whole byte vectors, which
 * shows both the choice of files and their order.
 */
#include "engine/cameras/Sidecars.h"

#include "support/BoxWriter.h"
#include "support/ClipFolderTest.h"
#include "support/ResultWithin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kelmo::CameraMetadata {
namespace {

using test::bytes;
using test::resultWithin10s;

class SidecarsTest : public test::ClipFolderTest {
protected:

    // Returns the error of a read that is expected to throw. If nothing is thrown, it records a
    // test failure and returns a filler value, since some value has to come back.
    ReadError failure() {
        try {
            readSidecars(clip);
        } catch (const ReadFailure& failure) {
            return failure.error();
        }
        ADD_FAILURE() << "reading the sidecars did not fail";
        return ReadError::readFailed;
    }
};

TEST_F(SidecarsTest, readsTheSixNamesInTheirOrder) {
    // Written out of order; a case-sensitive folder keeps six files apart.
    for (const char* suffix : {"m01.XML", "M01.xml", ".xml", "m01.xml", ".XML", "M01.XML"}) {
        folder.write(std::string("C0001") + suffix, std::string("<") + suffix + "/>");
    }
    // Neither name is the base name plus a known suffix, so these two must not raise the count
    // above six.
    folder.write("C0002.XML", "<other/>");
    folder.write("C0001M02.XML", "<other/>");
    const auto sidecars = readSidecars(clip);
    ASSERT_EQ(sidecars.size(), 6u);
    // Each file holds its own suffix as content, so the bytes at position i show which name was
    // read there.
    for (std::size_t i = 0; i < kSidecarSuffixes.size(); ++i) {
        EXPECT_EQ(sidecars[i], bytes("<" + std::string(kSidecarSuffixes[i]) + "/>"));
    }
    EXPECT_TRUE(readSidecars(folder.write("C0003.MOV", test::plainClip())).empty());
}

TEST_F(SidecarsTest, theBaseNameDropsOnlyTheLastExtension) {
    // Dropping .MP4 leaves A.B, which makes the sidecar's name A.BM01.XML.
    const auto dotted = folder.write("A.B.MP4", test::plainClip());
    folder.write("A.BM01.XML", "<dotted/>");
    EXPECT_EQ(readSidecars(dotted), std::vector<Bytes>{bytes("<dotted/>")});

    const auto bare = folder.write("CLIP", test::plainClip());
    folder.write("CLIP.xml", "<bare/>");
    EXPECT_EQ(readSidecars(bare), std::vector<Bytes>{bytes("<bare/>")});
}

TEST_F(SidecarsTest, oneFileUnderTwoNamesIsReadOnce) {
    // What a volume that ignores case shows: two names, one file.
    folder.write("C0001.XML", "<once/>");
    // A hard link gives one file two names even where the folder tells case apart.
    ASSERT_EQ(::link(folder.pathOf("C0001.XML").c_str(), folder.pathOf("C0001.xml").c_str()), 0);
    EXPECT_EQ(readSidecars(clip), std::vector<Bytes>{bytes("<once/>")});
}

TEST_F(SidecarsTest, linksFoldersAndPipesAreSkippedWithoutBlocking) {
    const auto target = folder.write("elsewhere.xml", "<linked/>");
    ASSERT_EQ(::symlink(folder.pathOf("elsewhere.xml").c_str(), folder.pathOf("C0001.XML").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.pathOf("C0001.xml").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(folder.pathOf("C0001M01.XML").c_str(), 0600), 0);
    // The one regular file among the four names; the entries skipped before it must not end the
    // search.
    folder.write("C0001M01.xml", "<real/>");

    // A pipe with no writer would hold an ordinary open for ever.
    const auto sidecars = resultWithin10s([clip = clip] { return readSidecars(clip); });
    ASSERT_TRUE(sidecars) << "blocked on the pipe";
    EXPECT_EQ(*sidecars, std::vector<Bytes>{bytes("<real/>")});
}

TEST_F(SidecarsTest, aSidecarOverTheLimitFailsTheRead) {
    folder.write("C0001M01.XML", std::string(kPayloadLimit, ' '));
    EXPECT_EQ(readSidecars(clip).at(0).size(), kPayloadLimit);
    // The limit itself is allowed. One byte more fails the whole read, although the other sidecar
    // is still readable.
    folder.write("C0001.XML", std::string(kPayloadLimit + 1, ' '));
    EXPECT_EQ(failure(), ReadError::fileTooLarge);
}

TEST_F(SidecarsTest, anEmptySidecarIsAnEmptyDocument) {
    folder.write("C0001.XML", "");
    // One empty element, unlike the empty list of a clip without sidecars.
    EXPECT_EQ(readSidecars(clip), std::vector<Bytes>{Bytes{}});
}

}  // namespace
}  // namespace kelmo::CameraMetadata
