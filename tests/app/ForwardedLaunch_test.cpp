/*
 * Checks how a second launch hands its files to the program already running: first the message by
 * itself, then SingleInstance over real local sockets in temporary folders. A message is four
 * length bytes and a payload, which holds a header line and then one absolute path per line;
 * decoding turns the paths into file URLs. A handover succeeds only when an instance listens on
 * the same socket path, and the files then reach its callback through the event loop. The socket
 * path depends on the display, which keeps launches on different displays apart.
 */
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "AppFixtures.h"
#include "app/ForwardedLaunch.h"
#include "app/SingleInstance.h"

namespace kelmo {
namespace {

// Cuts off the four length bytes, as decodeForwardedLaunch takes the payload alone.
std::string payloadOf(const std::string& message) { return message.substr(4); }

TEST(ForwardedLaunch, PathsTravelAsFileURLs) {
    const std::string message = encodeForwardedLaunch({"/home/a/Trip.kelmo", "/home/a/b c/Ünï.kelmo"});
    // The length counts the payload only, not its own four bytes.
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
    // Most rows keep the right header and break one rule in the path, so a single bad line has to
    // reject the whole message. The row cut short is known by its missing final newline. The NUL
    // row passes its length explicitly, because a plain C string would end at the NUL.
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
    // The loop includes the limit itself, which makes one path too many.
    for (std::size_t i = 0; i <= kForwardedPathLimit; ++i) many += "/p/" + std::to_string(i) + ".kelmo\n";
    EXPECT_FALSE(decodeForwardedLaunch(many)) << "more paths than a launch hands over";

    EXPECT_FALSE(forwardedPayloadLength(std::string("\x7f\xff\xff\xff", 4))) << "a claimed length past the limit";
    // The length is read with its highest byte first, so these bytes mean 2, while the header line
    // alone takes 13.
    EXPECT_FALSE(forwardedPayloadLength(std::string("\0\0\0\x02", 4))) << "shorter than the header";
    EXPECT_FALSE(forwardedPayloadLength("ab"));
}

TEST(ForwardedLaunch, TheSenderLeavesOutWhatCannotTravel) {
    // A newline would split a path in two, and a relative path means nothing in another process.
    // The sender leaves out such entries and sends the rest, whereas the receiver rejects a whole
    // message for one bad line.
    const auto urls = decodeForwardedLaunch(payloadOf(encodeForwardedLaunch({"relative.kelmo", "/a/b\nc.kelmo", "/a/ok.kelmo"})));
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 1u);
    EXPECT_EQ((*urls)[0].path(), "/a/ok.kelmo");
    // Relative names are resolved against the launch folder, so "../z.kelmo" from /home/a/work
    // becomes /home/a/z.kelmo. The empty name is dropped: four go in and three come out.
    EXPECT_EQ(absoluteLaunchPaths({"Trip.kelmo", "/x/./y.kelmo", "../z.kelmo", ""}, "/home/a/work"),
              (std::vector<std::string>{"/home/a/work/Trip.kelmo", "/x/y.kelmo", "/home/a/z.kelmo"}));
}

using Outcome = SingleInstance::Handover::Outcome;

TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst) {
    test::application();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kelmo.socket"));
    SingleInstance first(path);
    std::vector<std::vector<Url>> received;
    ASSERT_EQ(first.forward({}).outcome, Outcome::noInstance) << "nobody listens yet";
    ASSERT_TRUE(first.listen([&](std::vector<Url> urls) { received.push_back(std::move(urls)); }));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), 0) << "this user's only";

    SingleInstance second(path);
    EXPECT_EQ(second.forward({"/home/a/Trip.kelmo"}).outcome, Outcome::handedOver);
    // The callback runs from the event loop, so its result is waited for and not read straight
    // after forward.
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 1; }));
    ASSERT_EQ(received[0].size(), 1u);
    EXPECT_EQ(received[0][0], Url::fromFilePath("/home/a/Trip.kelmo"));

    // Garbage, a claimed length past the limit and a message cut short reach nobody.
    for (const std::string& bytes : {std::string("GET / HTTP/1.1\r\n\r\n"), std::string("\x00\xff\xff\xff", 4) + "x",
                                     encodeForwardedLaunch({"/home/a/Trip.kelmo"}).substr(0, 10)}) {
        // A raw socket, since forward would send only well-formed messages. The first four bytes
        // of the GET line read as a length of about 1.2 billion, and the message cut to ten bytes
        // holds the full length but only six bytes of payload.
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes.data(), qint64(bytes.size()));
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    // Nothing signals a dropped message, so a fixed wait gives a wrong delivery time to show
    // itself.
    QTest::qWait(200);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(second.forward({"/home/a/Again.kelmo"}).outcome, Outcome::handedOver) << "still listening";
    EXPECT_TRUE(test::waitFor([&] { return received.size() == 2; }));
}

TEST(SingleInstance, TheDisplayIsTheOneTheWindowShowsOn) {
    struct Case {
        const char *platform, *wayland, *x, *display;
    };
    // The platform in use decides which variable counts: xcb takes the X display even when a
    // Wayland one is set, and wayland takes its own name or falls back to wayland-0. Offscreen
    // takes the X display if there is one, else its own name. The screen number after the dot is
    // dropped, so :0.1 and :0 are one display.
    const Case cases[] = {
        {"xcb", "", ":0", ":0"},
        {"xcb", "", ":0.1", ":0"},  // another screen of the same display
        {"xcb", "", "unix:10.0", ":10"},
        {"xcb", "", "localhost:10.0", "localhost:10"},  // forwarded, not the local :10
        {"xcb", "wayland-0", ":1", ":1"},  // X forced inside a Wayland session
        {"wayland", "wayland-1", ":0", "wayland-1"},
        {"wayland", "", "", "wayland-0"},
        {"offscreen", "", ":63", ":63"},
        {"offscreen", "", "", "offscreen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::displayName(c.platform, c.wayland, c.x), c.display) << c.platform << " " << c.x;
}

// Sets the variable while it lives; puts it back after.
struct Environment {
    const char* name;
    QByteArray before;
    // Tells a variable that was unset from one set to an empty value, so that each is put back as
    // it was.
    bool was;
    Environment(const char* variable, const QByteArray& value)
        : name(variable), before(qgetenv(variable)), was(qEnvironmentVariableIsSet(variable)) {
        // A null value means that the variable is to be unset, not set to an empty one.
        if (value.isNull()) qunsetenv(variable);
        else qputenv(variable, value);
    }
    ~Environment() {
        if (was) qputenv(name, before);
        else qunsetenv(name);
    }
};

TEST(SingleInstance, ALaunchOnAnotherDisplayOpensItsOwnWindow) {
    test::application();
    QTemporaryDir runtime;
    // Sockets go to a temporary runtime folder, so a copy of the program running for this user is
    // not disturbed.
    Environment folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Environment wayland("WAYLAND_DISPLAY", QByteArray());
    QString local, remote;
    {
        // The inner scope puts DISPLAY back as soon as the path is read, so the two paths differ
        // by that variable alone.
        Environment display("DISPLAY", ":43");
        local = SingleInstance::socketPath();
    }
    {
        Environment display("DISPLAY", ":63.0");
        remote = SingleInstance::socketPath();
    }
    EXPECT_TRUE(local.startsWith(runtime.path() + QLatin1Char('/'))) << local.toStdString();
    EXPECT_NE(local, remote) << "each display has a socket of its own";
    // The path read under :63.0 equals the one for :63, because the screen number does not count.
    EXPECT_EQ(SingleInstance::socketPath(QStringLiteral(":63")), remote);

    SingleInstance first(local);
    ASSERT_TRUE(first.listen([](std::vector<Url>) {}));
    SingleInstance elsewhere(remote);
    EXPECT_EQ(elsewhere.forward({}).outcome, Outcome::noInstance) << "nothing runs on :63 yet";
    ASSERT_TRUE(elsewhere.listen([](std::vector<Url>) {}));
    EXPECT_EQ(SingleInstance(local).forward({}).outcome, Outcome::handedOver);
    EXPECT_EQ(SingleInstance(remote).forward({}).outcome, Outcome::handedOver);
}

TEST(SingleInstance, AHandedOverOrRefusedLaunchSaysSoInOneLine) {
    const QString display = QStringLiteral(":43");
    EXPECT_EQ(SingleInstance::handoverNote({}, display), QString()) << "a launch that runs itself says nothing";
    const QString handed = SingleInstance::handoverNote({Outcome::handedOver, {}}, display);
    EXPECT_EQ(handed, "Kelmo already runs on display :43: this launch went to its window.");
    const QString refused = SingleInstance::handoverNote({Outcome::refused, "Permission denied"}, display);
    EXPECT_TRUE(refused.contains("did not take this launch (Permission denied)")) << refused.toStdString();
    for (const QString& note : {handed, refused}) EXPECT_FALSE(note.contains(QLatin1Char('\n')));

    // A running one that does not answer (its socket's queue is full): the launch is
    // refused, with the reason, and does not take that one's place.
    test::application();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kelmo.socket"));
    const QByteArray local = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy leaves out the ending NUL; the zero-initialised address supplies it.
    std::memcpy(address.sun_path, local.constData(), std::size_t(local.size()));
    const auto bound = [&](int descriptor) {
        return ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    };
    // A plain socket stands in for the running program, because a SingleInstance would accept its
    // callers.
    const int stuck = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stuck, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(stuck, 0), 0);  // and never accepts
    std::vector<int> waiting;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so that connecting to a full queue fails at once and does not hang the
        // test. The descriptor is stored before the attempt, so a failed one is closed as well.
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(client);
        if (bound(client) != 0) break;  // the queue is full
    }
    // The waiting clients stay open during this call, since they are what keeps the queue full;
    // they are closed only afterwards.
    const SingleInstance::Handover handover = SingleInstance(path).forward({"/home/a/Trip.kelmo"});
    for (int descriptor : waiting) ::close(descriptor);
    ::close(stuck);
    EXPECT_EQ(handover.outcome, Outcome::refused);
    EXPECT_EQ(handover.reason, "it did not answer in time");
}

}  // namespace
}  // namespace kelmo
