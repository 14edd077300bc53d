// The real Histran appending to an event database on a PostgreSQL server
// that several stations share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "eventdb/event_database.h"
#include "histran/histran.h"
#include "histran/translate.h"
#include "platform/history_file.h"
#include "platform/registry.h"
#include "tests/support/pg_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace zelkor::histran {
namespace {

std::string pgScript() {
    const char* source = std::getenv("ZELKOR_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/pg/pg_server.sh";
}

std::string hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// `count` event lines whose bitmaps are `folder`/errorN.bmp, then the
// end-of-work line.
std::string historyLines(int count, const std::string& folder) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += "[" + n + "] [2004/2/3 Detect Time:1:2:3 #" + n + "] [" + folder + "/error" + n +
                ".bmp] [" + (i == 2 ? folder + "/error2.avi" : "") + "]\r\n";
    }
    return text + "[0] [ . End of this work at 2004/2/3 2:0:0] [] []\r\n";
}

// One station: its working directory, settings store and instance folder.
struct Station {
    testing::TempDir work;
    testing::TempDir runtime;
    std::string registry = runtime.file("registry.reg");

    void configure(const std::string& eventDatabase) {
        ASSERT_TRUE(testing::writeProductSettings(registry, work.path(), 1));
        const auto store = platform::openFileRegistry(registry);
        const auto key = store->createKey(eventdb::kProductKey);
        ASSERT_TRUE(key && platform::setText(*key, "EVENTDATABASE", eventDatabase));
    }
    // Histran, its summary line going to summary(); under `label` as its
    // host name, in a namespace of its own, so the machine keeps its name.
    testing::Program start(const std::string& label = {}) {
        std::vector<std::string> args = {
            "/bin/sh",
            "-c",
            (label.empty() ? "" : "hostname \"$2\" && ") + std::string("exec \"$0\" > \"$1\""),
            testing::binDir() + "/Histran",
            runtime.file("out.txt"),
            label};
        std::string program = "/usr/bin/unshare";
        if (label.empty()) {
            program = args.front();
            args.erase(args.begin());
        } else {
            args.insert(args.begin(), "--uts");
        }
        return testing::Program(program, registry, runtime.path(), messagesPath(),
                                testing::Screen::Offscreen, args);
    }
    std::string summary() const { return testing::readText(runtime.file("out.txt")); }
    bool historyExists() const {
        return FindFileIgnoringCase(work.path(), "history.log").has_value() ||
               !platform::TakenHistoryFiles(work.path()).empty();
    }
    std::string messagesPath() const { return runtime.file("stderr.txt"); }
    std::string messages() const { return testing::readText(messagesPath()); }
};

class HistranSharedTest : public ::testing::Test {
  protected:
    testing::PgServer server{pgScript()};
    Station station;

    void SetUp() override { ASSERT_TRUE(server.start()); }
    int64_t rows() { return std::atoll(server.query("SELECT count(*) FROM \"History\"").c_str()); }
};

TEST_F(HistranSharedTest, StoresTheEventsWithTheirStationAndPictureOnce) {
    const std::string folder = station.work.path();
    station.work.write("error1.bmp", std::string("BM\x10\0\xfe", 5));
    station.work.write("History.Log", historyLines(2, folder));
    station.configure(server.uri());
    auto first = station.start();
    ASSERT_EQ(first.wait(), 0) << station.messages();
    EXPECT_FALSE(station.historyExists());

    station.work.write("History.Log", historyLines(3, folder));
    auto second = station.start();
    ASSERT_EQ(second.wait(), 0) << station.messages();
    EXPECT_EQ(station.messages(), "") << "the console carries the boxes only";
    EXPECT_EQ(server.query("SELECT \"Station\", \"Desc\", \"Bitmap\", \"Video\", "
                           "encode(\"Picture\", 'hex') FROM \"History\" ORDER BY "
                           "\"Id\""),
              hostName() + "|2004/2/3 Detect Time:1:2:3 #1|" + folder +
                  "/error1.bmp|<null>|424d1000fe\n" + hostName() +
                  "|2004/2/3 Detect Time:1:2:3 #2|" + folder + "/error2.bmp|" + folder +
                  "/error2.avi|<null>\n" + hostName() + "|2004/2/3 Detect Time:1:2:3 #3|" + folder +
                  "/error3.bmp|<null>|<null>\n");
}

// Neither a setting Histran does not understand nor a server that is not
// there loses the history, and no message shows the password.
TEST_F(HistranSharedTest, RefusesOrFailsWithoutShowingThePasswordAndKeepsTheHistory) {
    station.work.write("History.Log", historyLines(2, station.work.path()));
    station.configure("mysql://guard:s3cret@db.example/events");
    auto refused = station.start();
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_NE(station.messages().find(kUnknownDatabase), std::string::npos) << station.messages();
    EXPECT_NE(station.messages().find("mysql://guard:***@db.example/events"), std::string::npos);

    server.stop();
    station.configure("postgresql://zelkor:s3cret@/zelkor?host=" + server.dir());
    auto failed = station.start();
    EXPECT_EQ(failed.wait(), 1);
    EXPECT_NE(station.messages().find(kOpenFailed), std::string::npos) << station.messages();
    for (const auto& text : {station.messages()}) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
    EXPECT_TRUE(station.historyExists());
}

TEST_F(HistranSharedTest, ServerGoneMidwayThenTheNextRunStoresEveryEventOnce) {
    constexpr int kEvents = 30000;
    station.work.write("History.Log", historyLines(kEvents, "/w/ev"));
    station.configure("postgresql://zelkor:s3cret@/zelkor?host=" + server.dir());
    {
        auto histran = station.start();
        // Histran is held while the rows are counted, so it cannot run to
        // the end between a look and the stop.
        bool reached = false;
        while (!reached && histran.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            histran.pause();
            reached = rows() >= 1000;
            if (!reached) {
                histran.resume();
            }
        }
        ASSERT_TRUE(reached) << "finished before the server could be stopped";
        server.stop();
        histran.resume();
        EXPECT_EQ(histran.waitAtMost(std::chrono::seconds(60)), 1);
    }
    EXPECT_NE(station.messages().find(kStoreFailed), std::string::npos) << station.messages();
    EXPECT_EQ(station.messages().find("s3cret"), std::string::npos) << station.messages();
    EXPECT_TRUE(station.historyExists());

    ASSERT_TRUE(server.start());
    const int64_t stored = rows();
    EXPECT_LT(stored, kEvents);
    // Rows of the group the server took with it are not claimed.
    EXPECT_EQ(station.summary().substr(0, station.summary().find(" events")),
              "Histran: " + std::to_string(stored));
    auto rerun = station.start();
    ASSERT_EQ(rerun.wait(), 0) << station.messages();
    EXPECT_FALSE(station.historyExists());
    EXPECT_EQ(server.query("SELECT count(*), count(DISTINCT \"Desc\") FROM \"History\""),
              std::to_string(kEvents) + "|" + std::to_string(kEvents) + "\n");
}

// Two stations whose first runs meet on a database without tables, with
// events alike in description and bitmap: each keeps all of its own.
TEST_F(HistranSharedTest, TwoStationsAppendingAtTheSameMomentEachStoreAllTheirEvents) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "naming a station's host needs root (a UTS namespace)";
    }
    constexpr int kEvents = 5000;
    Station other;
    for (Station* s : {&station, &other}) {
        s->work.write("History.Log", historyLines(kEvents, "/w/ev"));
        s->configure(server.uri());
    }
    auto one = station.start("alpha");
    auto two = other.start("beta");
    EXPECT_EQ(one.wait(), 0) << station.messages();
    EXPECT_EQ(two.wait(), 0) << other.messages();
    EXPECT_EQ(server.query("SELECT \"Station\", count(*), count(DISTINCT \"Desc\") FROM "
                           "\"History\" GROUP BY 1 ORDER BY 1"),
              "alpha|5000|5000\nbeta|5000|5000\n");
}

}  // namespace
}  // namespace zelkor::histran
