// The stream: source's addresses and settings: how logins are hidden, what
// is a file and what a URL, and the vcard.ini keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "vcard/config.h"
#include "vcard/stream_address.h"
#include "vcard/stream_source.h"

namespace zelkor {
namespace {

using vcard::maskCredentials;

TEST(StreamAddresses, LoginsAreHiddenWhereverTheyAppear) {
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://admin:s3cret@10.0.0.5:554/Streaming/101", "rtsp://***@10.0.0.5:554/Streaming/101"},
        {"rtsp://admin@cam/live", "rtsp://***@cam/live"},
        {"http://cam.local/video.mjpg", "http://cam.local/video.mjpg"},
        {"stream http://u:p@h/x: no signal (Connection refused)",
         "stream http://***@h/x: no signal (Connection refused)"},
        // An '@' or '/' in the password hides more, never less.
        {"rtsp://admin:p@ss/w@rd@cam/live", "rtsp://***@cam/live"},
        {"http://cam/snap.cgi?user=admin&pwd=secret&res=1",
         "http://cam/snap.cgi?user=***&pwd=***&res=1"},
        {"https://cam/x?token=abc#frag", "https://cam/x?token=***#frag"},
        {"a 'rtsp://x:y@h/1' and rtsp://z:w@g/2.", "a 'rtsp://***@h/1' and rtsp://***@g/2."},
        {"http://proxy/?to=rtsp://x:y@cam/", "http://***@cam/"},
        {"/srv/footage/gate.mp4", "/srv/footage/gate.mp4"},
        {"GET /x HTTP/1.1\r\nAuthorization: Basic YWRtaW46cHc=\r\nHost: cam\r\n",
         "GET /x HTTP/1.1\r\nAuthorization: ***\r\nHost: cam\r\n"},
        {"proxy-authorization:Digest x", "proxy-authorization: ***"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(maskCredentials(text), shown) << text;
    }
    EXPECT_EQ(vcard::StreamSource::lossNote("rtsp://a:b@cam/live", "Connection refused"),
              "stream rtsp://***@cam/live: no signal (Connection refused)");
    EXPECT_EQ(vcard::StreamSource::returnNote("rtsp://a:b@cam/live"),
              "stream rtsp://***@cam/live: signal back");
}

TEST(StreamAddresses, FilesAndUrlsAreToldApart) {
    struct Case {
        const char* url;
        bool local;
        const char* target;
        const char* scheme;
    };
    const Case cases[] = {
        {"rtsp://cam/live", false, "rtsp://cam/live", "rtsp"},
        {"HTTPS://cam/x.m3u8", false, "HTTPS://cam/x.m3u8", "https"},
        {"/srv/a.mp4", true, "/srv/a.mp4", ""},
        {"clips/a:b.mkv", true, "clips/a:b.mkv", ""},
        {"file:///srv/a.mp4", true, "/srv/a.mp4", ""},
        {"file:rel.mkv", true, "rel.mkv", ""},
        {"odd/dir://x", true, "odd/dir://x", ""},
    };
    for (const Case& c : cases) {
        const vcard::StreamAddress a = vcard::parseStreamAddress(c.url);
        EXPECT_EQ(a.local, c.local) << c.url;
        EXPECT_EQ(a.target, c.target) << c.url;
        EXPECT_EQ(a.scheme, c.scheme) << c.url;
    }
}

TEST(StreamSettings, KeysAreReadAndBadValuesRefused) {
    vcard::VcardConfig c;
    std::string error;
    ASSERT_TRUE(
        vcard::parseVcardConfig("[composite]\nsource = stream:rtsp://cam/live\n"
                                "transport = udp\nloop = no\ntimeout = 12\n"
                                "[svideo]\nsource = stream:https://cam/index.m3u8\n",
                                "card.ini", c, error))
        << error;
    EXPECT_EQ(c.composite.location, "stream:rtsp://cam/live");
    EXPECT_TRUE(c.composite.rtspUdp);
    EXPECT_EQ(c.composite.loop, false);
    EXPECT_EQ(c.composite.timeoutSeconds, 12);
    EXPECT_EQ(c.svideo.location, "stream:https://cam/index.m3u8");
    EXPECT_FALSE(c.svideo.rtspUdp) << "RTSP over TCP unless told";
    EXPECT_FALSE(c.svideo.loop.has_value()) << "files loop unless told";
    EXPECT_EQ(c.svideo.timeoutSeconds, 5);

    const std::pair<const char*, const char*> bad[] = {
        {"[composite]\nsource = stream:\n",
         "card.ini, line 2, key \"source\": expected stream: with a file's path or an address "
         "(rtsp://, http://, https://)"},
        {"[composite]\nsource = stream:rstp://admin:pw@cam/live\n",
         "card.ini, line 2, key \"source\": no protocol \"rstp\" in FFmpeg here (expected "
         "rtsp://, http://, https://, a file's path, or another address FFmpeg reads)"},
        {"[composite]\ntransport = sctp\n",
         "card.ini, line 2, key \"transport\": expected tcp or udp"},
        {"[svideo]\nloop = sometimes\n", "card.ini, line 2, key \"loop\": expected yes or no"},
        {"[composite]\ntimeout = 0\n",
         "card.ini, line 2, key \"timeout\": expected seconds, 1-300"},
        {"[composite]\ntimeout = 301\n",
         "card.ini, line 2, key \"timeout\": expected seconds, 1-300"},
        {"[composite]\ntimeout = 2.5\n",
         "card.ini, line 2, key \"timeout\": expected seconds, 1-300"},
        {"[composite]\nsource = rtsp://cam/live\n",
         "card.ini, line 2, key \"source\": expected scene:NAME, y4m:PATH, v4l2:/dev/videoN, "
         "stream:URL or none"},
    };
    for (const auto& [text, message] : bad) {
        vcard::VcardConfig d;
        EXPECT_FALSE(vcard::parseVcardConfig(text, "card.ini", d, error)) << text;
        EXPECT_EQ(error, message);
        EXPECT_EQ(error.find("pw@"), std::string::npos) << "a refused value is not repeated";
    }
}

TEST(StreamSettings, AFilesPathIsTakenFromTheConfigurationsFolder) {
    testing::TempDir dir;
    const std::string ini = dir.write("vcard.ini",
                                      "[composite]\nsource = stream:clips/gate.mp4\n"
                                      "[svideo]\nsource = stream:rtsp://cam/live\n");
    vcard::VcardConfig c;
    std::string error;
    ASSERT_TRUE(vcard::loadVcardConfig(ini.c_str(), "", c, error)) << error;
    EXPECT_EQ(c.composite.location,
              "stream:" + (std::filesystem::path(dir.path()) / "clips/gate.mp4").string());
    EXPECT_EQ(c.svideo.location, "stream:rtsp://cam/live");

    std::ofstream(ini) << "[composite]\nsource = stream:/srv/gate.mp4\n";
    ASSERT_TRUE(vcard::loadVcardConfig(ini.c_str(), "", c, error)) << error;
    EXPECT_EQ(c.composite.location, "stream:/srv/gate.mp4");
}

}  // namespace
}  // namespace zelkor
