#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>

#include "AppFixtures.h"
#include "app/ForwardedLaunch.h"
#include "app/SingleInstance.h"

namespace kelmo {
namespace {

std::string payloadOf(const std::string& message) { return message.substr(4); }

TEST(ForwardedLaunch, PathsTravelAsFileURLs) {
    const std::string message = encodeForwardedLaunch({"/home/a/Trip.kelmo", "/home/a/b c/Ünï.kelmo"});
    EXPECT_EQ(forwardedPayloadLength(message.substr(0, 4)), message.size() - 4);
    const auto urls = decodeForwardedLaunch(payloadOf(message));
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 2u);
    EXPECT_EQ((*urls)[0], Url::fromFilePath("/home/a/Trip.kelmo"));
    EXPECT_EQ((*urls)[1].path(), "/home/a/b c/Ünï.kelmo");
    const auto none = decodeForwardedLaunch(payloadOf(encodeForwardedLaunch({})));
    ASSERT_TRUE(none) << "a launch without files only raises the window";
    EXPECT_TRUE(none->empty());
}

TEST(ForwardedLaunch, AnythingElseIsDroppedWhole) {
    const std::string header = "kelmo-open 1\n";
    struct Case {
        const char* name;
        std::string payload;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 hello"},
        {"no header", "/home/a/Trip.kelmo\n"},
        {"another version", "kelmo-open 2\n/home/a/Trip.kelmo\n"},
        {"a relative path", header + "Trip.kelmo\n"},
        {"a path with ..", header + "/home/a/../b/Trip.kelmo\n"},
        {"two leading slashes", header + "//host/Trip.kelmo\n"},
        {"an empty line", header + "\n"},
        {"cut short", header + "/home/a/Trip.kel"},
        {"not UTF-8", header + "/home/a/\xff\xfe.kelmo\n"},
        {"a NUL", header + std::string("/home/a/x\0y.kelmo\n", 19)},
        {"oversized", header + "/" + std::string(kForwardedMessageLimit, 'a') + "\n"},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeForwardedLaunch(c.payload)) << c.name;

    std::string many = header;
    for (std::size_t i = 0; i <= kForwardedPathLimit; ++i) many += "/p/" + std::to_string(i) + ".kelmo\n";
    EXPECT_FALSE(decodeForwardedLaunch(many)) << "more paths than a launch hands over";

    EXPECT_FALSE(forwardedPayloadLength(std::string("\x7f\xff\xff\xff", 4))) << "a claimed length past the limit";
    EXPECT_FALSE(forwardedPayloadLength(std::string("\0\0\0\x02", 4))) << "shorter than the header";
    EXPECT_FALSE(forwardedPayloadLength("ab"));
}

TEST(ForwardedLaunch, TheSenderLeavesOutWhatCannotTravel) {
    const auto urls = decodeForwardedLaunch(payloadOf(encodeForwardedLaunch({"relative.kelmo", "/a/b\nc.kelmo", "/a/ok.kelmo"})));
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 1u);
    EXPECT_EQ((*urls)[0].path(), "/a/ok.kelmo");
    EXPECT_EQ(absoluteLaunchPaths({"Trip.kelmo", "/x/./y.kelmo", "../z.kelmo", ""}, "/home/a/work"),
              (std::vector<std::string>{"/home/a/work/Trip.kelmo", "/x/y.kelmo", "/home/a/z.kelmo"}));
}

TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst) {
    test::application();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kelmo.socket"));
    SingleInstance first(path);
    std::vector<std::vector<Url>> received;
    ASSERT_FALSE(first.forward({})) << "nobody listens yet";
    ASSERT_TRUE(first.listen([&](std::vector<Url> urls) { received.push_back(std::move(urls)); }));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), 0) << "this user's only";

    SingleInstance second(path);
    EXPECT_TRUE(second.forward({"/home/a/Trip.kelmo"}));
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 1; }));
    ASSERT_EQ(received[0].size(), 1u);
    EXPECT_EQ(received[0][0], Url::fromFilePath("/home/a/Trip.kelmo"));

    // Garbage, a claimed length past the limit and a message cut short reach nobody.
    for (const std::string& bytes : {std::string("GET / HTTP/1.1\r\n\r\n"), std::string("\x00\xff\xff\xff", 4) + "x",
                                     encodeForwardedLaunch({"/home/a/Trip.kelmo"}).substr(0, 10)}) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes.data(), qint64(bytes.size()));
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    QTest::qWait(200);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(second.forward({"/home/a/Again.kelmo"})) << "still listening";
    EXPECT_TRUE(test::waitFor([&] { return received.size() == 2; }));
}

}  // namespace
}  // namespace kelmo
