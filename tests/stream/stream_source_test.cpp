// The stream: source against real streams: files made by ffmpeg, an HTTP
// Motion-JPEG server and an RTSP server on loopback, started and stopped
// here, and a server that accepts and never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/fake/virtual_clock.h"
#include "tests/support/temp_dir.h"
#include "vcard/card.h"
#include "vcard/stream_source.h"
#include "vorrak/hardware/decoder_bus.h"
#include "vorrak/hardware/detection.h"

extern char** environ;

namespace zelkor {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool haveFfmpeg() {
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// A program run by the test, killed at the end if still running.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int sig) {
        if (pid_ > 0) {
            ::kill(pid_, sig);
        }
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// A port on loopback that nothing listens on (just now).
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

// Whether something listens on the loopback port: read from the kernel's
// table, as a trial connection would be a server's one client.
bool listening(int port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", unsigned(port));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

// Polls `condition` until it holds or `limit` has passed; how long it took,
// or nothing.
std::optional<milliseconds> waitFor(const std::function<bool()>& condition, milliseconds limit) {
    const auto start = Clock::now();
    while (true) {
        if (condition()) {
            return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        }
        if (Clock::now() - start > limit) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// The notes a source gives, kept for the test.
struct Notes {
    std::mutex lock;
    std::vector<std::string> lines;
    vcard::StreamSource::Note sink() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        };
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};

bool isBlack(const vcard::Picture& p) {
    return std::all_of(p.y.begin(), p.y.end(), [](uint8_t b) { return b == 16; }) &&
           std::all_of(p.u.begin(), p.u.end(), [](uint8_t b) { return b == 128; });
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 255;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int(a[i]) - int(b[i]));
    }
    return sum / double(a.size());
}

// A card whose composite input is the given source, detected and set up as
// Vorrak sets it up (composite, NTSC).
struct StreamCard {
    platform::VirtualClock clock;
    vcard::VirtualCard card;
    vorrak::DecoderBus bus;

    explicit StreamCard(std::unique_ptr<vcard::VideoSource> source)
        : card(vcard::VcardConfig{}, clock, std::move(source), nullptr), bus(card.ports(), clock) {
        vorrak::DisplayChipInfo info;
        vorrak::DetectDisplayChip(card.pci(), bus, info);
        vorrak::DecoderInit(bus);
    }
    bool locked() { return (bus.ReadRegister(0x48, 0x1F) & 0x01) != 0; }
};

// What ffmpeg itself decodes of a file's first picture, as 4:2:2 planes.
bool ffmpegPicture(const std::string& file, int w, int h, vcard::Picture& out) {
    const std::string raw = file + ".yuv";
    const std::string command = "ffmpeg -v error -y -i '" + file +
                                "' -frames:v 1 -f rawvideo -pix_fmt yuv422p '" + raw + "'";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    const std::vector<uint8_t> bytes = testing::readFile(raw);
    out.resize(w, h);
    if (bytes.size() != out.y.size() * 2) {
        return false;
    }
    std::copy(bytes.begin(), bytes.begin() + long(out.y.size()), out.y.begin());
    std::copy(bytes.begin() + long(out.y.size()), bytes.begin() + long(out.y.size() * 3 / 2),
              out.u.begin());
    std::copy(bytes.begin() + long(out.y.size() * 3 / 2), bytes.end(), out.v.begin());
    return true;
}

// Still colour bars (every picture the same, so any one shown compares),
// `seconds` long, in the given container and codec.
std::string makeBars(const testing::TempDir& dir, const std::string& name, const std::string& codec,
                     double seconds) {
    const std::string path = dir.file(name);
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=25 -t " +
        std::to_string(seconds) + " " + codec + " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

TEST(StreamFiles, H264AndMjpegFilesShowTheirPictureThroughTheCardAndLoop) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    testing::TempDir dir;
    const std::pair<std::string, std::string> files[] = {
        {"bars.mp4", "-c:v libx264 -pix_fmt yuv420p"},
        {"bars.mkv", "-c:v mjpeg -q:v 3"},
    };
    for (const auto& [name, codec] : files) {
        SCOPED_TRACE(name);
        const std::string path = makeBars(dir, name, codec, 0.6);
        ASSERT_FALSE(path.empty());
        vcard::Picture expected;
        ASSERT_TRUE(ffmpegPicture(path, 320, 240, expected));

        std::string error;
        auto source = vcard::makeSource({"stream:" + path, 60, 1, 8000}, error);
        ASSERT_TRUE(source) << error;
        vcard::VideoSource* stream = source.get();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(stream->readsFile({uint64_t(st.st_dev), uint64_t(st.st_ino)}));
        StreamCard rig(std::move(source));
        EXPECT_FALSE(rig.card.mayWriteOutput(path)) << "the capture driver keeps off the file";

        ASSERT_TRUE(waitFor([&] { return rig.locked(); }, milliseconds(10000)))
            << "the decoder locks once the file shows";
        // A 352 x 240 frame, as the capture side asks for it: the samples
        // of ffmpeg's own picture stretched to the field.
        const vcard::Sampling at = vcard::sampleScaled(720, 240, 352, 240);
        vcard::Picture frame;
        rig.card.frame(10, 352, 240, frame);
        vcard::Picture reference;
        vcard::samplePlanes(vcard::planesOf(expected), at, reference);
        EXPECT_LT(meanDifference(frame.y, reference.y), 3.0);
        EXPECT_LT(meanDifference(frame.u, reference.u), 6.0);
        EXPECT_LT(meanDifference(frame.v, reference.v), 6.0);

        // 0.6 s long: still there well after its end.
        std::this_thread::sleep_for(milliseconds(1500));
        EXPECT_TRUE(stream->hasPicture()) << "a file starts again at its end";
        rig.card.frame(11, 352, 240, frame);
        EXPECT_LT(meanDifference(frame.y, reference.y), 3.0);
    }
}

TEST(StreamFiles, AFileThatDoesNotLoopEndsInNoSignal) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    testing::TempDir dir;
    const std::string path = makeBars(dir, "short.mp4", "-c:v libx264 -pix_fmt yuv420p", 0.4);
    ASSERT_FALSE(path.empty());
    Notes notes;
    vcard::StreamOptions options;
    options.url = path;
    options.loop = false;
    vcard::StreamSource source(options, 60, notes.sink());
    ASSERT_TRUE(waitFor([&] { return source.hasPicture(); }, milliseconds(10000)));
    ASSERT_TRUE(waitFor([&] { return !source.hasPicture(); }, milliseconds(3000)));
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_FALSE(source.hasPicture()) << "and stays so";
    vcard::Picture p;
    p.resize(720, 240);
    source.render(0, p);
    EXPECT_TRUE(isBlack(p));
    EXPECT_EQ(notes.taken(),
              std::vector<std::string>{"stream " + path + ": no signal (end of file)"});
}

TEST(StreamFiles, TruncatedGarbageOrEmptyFilesAreNoSignal) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    testing::TempDir dir;
    const std::string good = makeBars(dir, "good.mp4", "-c:v libx264 -pix_fmt yuv420p", 1);
    ASSERT_FALSE(good.empty());
    const std::vector<uint8_t> bytes = testing::readFile(good);
    std::vector<uint8_t> garbage(200000);
    uint32_t x = 12345;
    for (uint8_t& b : garbage) {
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 24);
    }
    const std::string files[] = {
        dir.write("cut.mp4",
                  std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))),
        dir.write("garbage.mkv", garbage),
        dir.write("empty.mp4", ""),
    };
    std::vector<std::unique_ptr<StreamCard>> rigs;
    std::vector<Notes> notes(std::size(files));
    for (size_t i = 0; i < std::size(files); ++i) {
        vcard::StreamOptions options;
        options.url = files[i];
        rigs.push_back(std::make_unique<StreamCard>(
            std::make_unique<vcard::StreamSource>(options, 60, notes[i].sink())));
    }
    std::this_thread::sleep_for(milliseconds(1500));
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_FALSE(rigs[i]->locked());
        vcard::Picture p;
        rigs[i]->card.frame(0, 352, 240, p);
        EXPECT_TRUE(isBlack(p));
        const auto lines = notes[i].taken();
        ASSERT_EQ(lines.size(), 1u) << "told once, however often it is tried";
        EXPECT_EQ(lines[0].rfind("stream " + files[i] + ": no signal (", 0), 0u) << lines[0];
    }
    std::string error;
    EXPECT_FALSE(vcard::makeSource({"stream:" + dir.file("missing.mp4"), 60, 1, 8000}, error));
    EXPECT_EQ(error, dir.file("missing.mp4") + ": cannot be opened");
    EXPECT_FALSE(vcard::makeSource({"stream:" + dir.path(), 60, 1, 8000}, error));
    EXPECT_EQ(error, dir.path() + ": not a regular file");
}

// ffmpeg as an HTTP server of Motion-JPEG (multipart), as many IP cameras
// serve it.
std::unique_ptr<Child> mjpegServer(int port) {
    auto server = std::make_unique<Child>(std::vector<std::string>{
        "ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i", "smptebars=size=320x240:rate=10",
        "-c:v", "mjpeg", "-q:v", "5", "-f", "mpjpeg", "-listen", "1",
        "http://127.0.0.1:" + std::to_string(port) + "/x.mjpg"});
    if (!waitFor([&] { return listening(port); }, milliseconds(10000))) {
        return nullptr;
    }
    return server;
}

TEST(StreamNetwork, HttpMjpegGivesPicturesIsLostWhenTheServerStallsOrDiesAndComesBack) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const int port = freePort();
    auto server = mjpegServer(port);
    ASSERT_TRUE(server);
    Notes notes;
    vcard::StreamOptions options;
    options.url = "http://viewer:pw0rd@127.0.0.1:" + std::to_string(port) + "/x.mjpg";
    options.timeoutMs = 2000;
    vcard::StreamSource source(options, 60, notes.sink());
    ASSERT_TRUE(waitFor([&] { return source.hasPicture(); }, milliseconds(10000)));
    vcard::Picture p;
    p.resize(720, 240);
    source.render(0, p);
    EXPECT_FALSE(isBlack(p));

    // A server that stops sending is no signal within the timeout.
    server->signal(SIGSTOP);
    const auto stalled = waitFor([&] { return !source.hasPicture(); }, milliseconds(6000));
    ASSERT_TRUE(stalled);
    EXPECT_LE(stalled->count(), 2000 + 300) << "no signal within the timeout";
    server->kill();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_FALSE(source.hasPicture());

    // A new server on the same port: the source finds it by itself.
    server = mjpegServer(port);
    ASSERT_TRUE(server);
    const auto back = waitFor([&] { return source.hasPicture(); }, milliseconds(40000));
    ASSERT_TRUE(back) << "the signal comes back without restarting the source";
    std::printf("signal back %lld ms after the new server listened\n", (long long)back->count());
    source.render(1, p);
    EXPECT_FALSE(isBlack(p));

    const std::string shown = "stream http://***@127.0.0.1:" + std::to_string(port) + "/x.mjpg";
    const auto lines = notes.taken();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], shown + ": no signal (nothing received for 2 s)");
    EXPECT_EQ(lines[1], shown + ": signal back");
}

// A socket that takes connections (the kernel accepts them for it) and
// never answers: a camera that hangs.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 16);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd); }
};

TEST(StreamNetwork, ASourceHangingInConnectEndsAtOnce) {
    SilentServer silent;
    for (const std::string scheme : {"http", "rtsp"}) {
        SCOPED_TRACE(scheme);
        vcard::StreamOptions options;
        options.url = scheme + "://127.0.0.1:" + std::to_string(silent.port) + "/live";
        options.timeoutMs = 30000;
        Notes notes;
        auto source = std::make_unique<vcard::StreamSource>(options, 60, notes.sink());
        std::this_thread::sleep_for(milliseconds(500));
        EXPECT_FALSE(source->hasPicture());
        const auto start = Clock::now();
        source.reset();
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        std::printf("%s source hanging in connect destroyed in %lld ms\n", scheme.c_str(),
                    (long long)took.count());
        // The aim is well under a second; the bound is generous for
        // loaded machines and sanitizers.
        EXPECT_LT(took.count(), 3000);
        EXPECT_TRUE(notes.taken().empty()) << "ending is no loss to tell";
    }
    // A hang is found within the timeout too.
    vcard::StreamOptions options;
    options.url = "http://127.0.0.1:" + std::to_string(silent.port) + "/live";
    options.timeoutMs = 1000;
    Notes notes;
    vcard::StreamSource source(options, 60, notes.sink());
    ASSERT_TRUE(waitFor([&] { return !notes.taken().empty(); }, milliseconds(5000)));
    EXPECT_EQ(notes.taken()[0], "stream " + options.url + ": no signal (nothing received for 1 s)");
}

TEST(StreamNetwork, AFailingStreamIsTriedAgainAfter1Then2Then4Seconds) {
    // A camera that takes each connection and closes it at once.
    SilentServer server;
    fcntl(server.fd, F_SETFL, O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<double> tries;  // seconds after the source started
    const auto start = Clock::now();
    std::thread acceptor([&] {
        while (!stop) {
            pollfd p{server.fd, POLLIN, 0};
            if (poll(&p, 1, 20) == 1) {
                const int c = accept(server.fd, nullptr, nullptr);
                if (c >= 0) {
                    close(c);
                    std::lock_guard<std::mutex> guard(lock);
                    tries.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                }
            }
        }
    });
    vcard::StreamOptions options;
    options.url = "http://127.0.0.1:" + std::to_string(server.port) + "/x.mjpg";
    Notes notes;
    {
        vcard::StreamSource source(options, 60, notes.sink());
        std::this_thread::sleep_for(milliseconds(5000));
    }
    stop = true;
    acceptor.join();
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(tries.size(), 3u) << "at 0, 1 and 3 s; the next at 7 s";
    EXPECT_LT(tries[0], 0.5);
    EXPECT_NEAR(tries[1] - tries[0], 1.0, 0.4);
    EXPECT_NEAR(tries[2] - tries[1], 2.0, 0.4);
    EXPECT_EQ(notes.taken().size(), 1u) << "one loss, told once";
}

TEST(StreamNetwork, LoginsNeverReachAMessageOrFfmpegsLog) {
    const int port = freePort();  // nothing listens: refused
    const std::string url = "rtsp://admin:Sup3rSecret@127.0.0.1:" + std::to_string(port) + "/live";
    Notes notes;
    vcard::StreamOptions options;
    options.url = url;
    {
        vcard::StreamSource refused(options, 60, notes.sink());
        ASSERT_TRUE(waitFor([&] { return !notes.taken().empty(); }, milliseconds(5000)));
    }
    const auto lines = notes.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "stream rtsp://***@127.0.0.1:" + std::to_string(port) +
                            "/live: no signal (Connection refused)");

    // With FFmpeg's log turned all the way up, what it says (the address
    // it opens, the HTTP requests it sends) is masked, and so is the note on
    // stderr.
    SilentServer silent;
    options.url = "http://admin:Sup3rSecret@127.0.0.1:" + std::to_string(silent.port) + "/x";
    options.timeoutMs = 1000;
    ::testing::internal::CaptureStderr();
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_TRACE);
    {
        vcard::StreamSource loud(options, 60, {});
        std::this_thread::sleep_for(milliseconds(1600));
    }
    av_log_set_level(level);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.find("Sup3rSecret"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("YWRtaW46U3VwM3JTZWNyZXQ="), std::string::npos)
        << "nor the login in base 64: " << logged;
    EXPECT_NE(logged.find("Opening 'http://***@127.0.0.1:"), std::string::npos)
        << "FFmpeg's log came through, masked: " << logged;
    EXPECT_NE(logged.find("stream http://***@127.0.0.1:" + std::to_string(silent.port) +
                          "/x: no signal (nothing received for 1 s)"),
              std::string::npos)
        << logged;
}

// A GStreamer RTSP server (Motion-JPEG over RTP) in Python.
TEST(StreamNetwork, HlsFromAWebServerGivesThePicture) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    testing::TempDir dir;
    const std::string playlist = dir.file("index.m3u8");
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i smptebars=size=320x240:rate=25 -t 3 "
                           "-c:v libx264 -g 25 -f hls -hls_time 1 -hls_list_size 0 '" +
                           playlist + "'")
                              .c_str()),
              0);
    vcard::Picture expected;
    ASSERT_TRUE(ffmpegPicture(playlist, 320, 240, expected));
    const int port = freePort();
    Child server({"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind",
                  "127.0.0.1", "--directory", dir.path()});
    ASSERT_TRUE(waitFor([&] { return listening(port); }, milliseconds(10000)));

    vcard::StreamOptions options;
    options.url = "http://127.0.0.1:" + std::to_string(port) + "/index.m3u8";
    Notes notes;
    vcard::StreamSource source(options, 60, notes.sink());
    ASSERT_TRUE(waitFor([&] { return source.hasPicture(); }, milliseconds(15000)))
        << (notes.taken().empty() ? "" : notes.taken()[0]);
    vcard::Picture p;
    p.resize(320, 240);
    source.render(0, p);
    EXPECT_LT(meanDifference(p.y, expected.y), 4.0) << "the bars, as ffmpeg decodes them";
}

TEST(StreamNetwork, RtspOverTcpAndUdpGivesPictures) {
    const char* sourceDir = std::getenv("ZELKOR_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const std::string script = std::string(sourceDir) + "/tests/stream/rtsp_server.py";
    if (std::system(("/usr/bin/python3 '" + script + "' --check > /dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << "no GStreamer RTSP server (python3-gi, gir1.2-gst-rtsp-server-1.0, "
                        "gstreamer1.0-plugins-good)";
    }
    const int port = freePort();
    Child server({"/usr/bin/python3", script, std::to_string(port)});
    ASSERT_TRUE(waitFor([&] { return listening(port); }, milliseconds(10000)));
    for (const bool udp : {false, true}) {
        SCOPED_TRACE(udp ? "udp" : "tcp");
        vcard::StreamOptions options;
        options.url = "rtsp://127.0.0.1:" + std::to_string(port) + "/live";
        options.rtspUdp = udp;
        Notes notes;
        vcard::StreamSource source(options, 60, notes.sink());
        ASSERT_TRUE(waitFor([&] { return source.hasPicture(); }, milliseconds(15000)))
            << (notes.taken().empty() ? "" : notes.taken()[0]);
        vcard::Picture p;
        p.resize(720, 240);
        source.render(0, p);
        EXPECT_FALSE(isBlack(p));
    }
}

}  // namespace
}  // namespace zelkor
