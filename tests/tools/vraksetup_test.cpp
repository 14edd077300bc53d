#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "eventdb/event_database.h"
#include "platform/fake/recording_ui.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"
#include "vorrak/config/settings_store.h"
#include "vorrak/detection/guard_state.h"
#include "vorrak/resources/strings.h"

namespace zelkor::vorrak {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class VrakSetupTest : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path store;

    void SetUp() override {
        char pattern[] = "/tmp/vraksetup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        store = dir / "config" / "registry.reg";
    }

    void TearDown() override { fs::remove_all(dir); }

    // Runs VrakSetup in `cwd` (else `dir`) on the temporary store, without
    // a display, as on a server set up from a script.
    ProgramRun run(const std::vector<std::string>& args, const fs::path& cwd = {}) {
        const auto out = dir / "stdout", err = dir / "stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("ZELKOR_REGISTRY", store.c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            if (chdir((cwd.empty() ? dir : cwd).c_str()) != 0) {
                _exit(120);
            }
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ProgramRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, zelkor::testing::readText(out),
                     zelkor::testing::readText(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    struct Loaded {
        bool ok = false;
        Settings settings;
        AccessControl access;
    };

    Loaded load() {
        auto registry = platform::openFileRegistry(store.string());
        platform::RecordingUi ui;
        Loaded loaded;
        RunOptions options;
        SettingsHost host{*registry, ui, "not used", [](uint32_t) {}, [](int) {}};
        loaded.ok = LoadSettings(host, loaded.settings, loaded.access, options);
        return loaded;
    }

  private:
    const fs::path program = VRAKSETUP_PROGRAM;
};

TEST_F(VrakSetupTest, WithoutArgumentsPrintsUsageAndWritesNothing) {
    const auto r = run({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Usage: VrakSetup --workdir DIR"), std::string::npos);
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(VrakSetupTest, HelpListsEverySetting) {
    const auto r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const auto& entry : ProductSettings()) {
        EXPECT_NE(r.out.find(entry.name), std::string::npos) << entry.name;
    }
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(VrakSetupTest, WritesDefaultsThatLoadSettingsReadsBack) {
    const auto r = run({"--workdir", "work/../work/cam1/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto workDir = fs::canonical(dir) / "work" / "cam1";
    EXPECT_TRUE(fs::is_directory(workDir));

    const auto loaded = load();
    ASSERT_TRUE(loaded.ok);
    const auto& s = loaded.settings;
    EXPECT_EQ(s.WORKINGDIR, workDir.string());
    EXPECT_EQ(s.CONTRAST, 144u);
    EXPECT_EQ(s.VIDEOCONNECTOR, 1001u);
    EXPECT_EQ(s.DELAYTIME, 5000u);
    EXPECT_EQ(s.SCANTIME, 500u);
    EXPECT_EQ(s.VIEWERFILENAME, "xdg-open");
    EXPECT_EQ(s.EMAILBODY, "Zelkor Oculara Warning....");
    // No password option: nothing in the maker key, so the default applies.
    EXPECT_EQ(loaded.access.PasswordRequired, 1u);
    EXPECT_EQ(loaded.access.AccessPassword, "QTRWKe4");

    // Numbers are stored as REG_DWORD, texts as REG_SZ, every one of the table.
    auto registry = platform::openFileRegistry(store.string());
    auto key = registry->openKey(kProductKey, platform::RegAccess::Read);
    ASSERT_TRUE(key);
    for (const auto& entry : ProductSettings()) {
        platform::RegType type = platform::RegType::None;
        uint32_t size = 0;
        ASSERT_TRUE(key->queryValue(entry.name, &type, nullptr, &size)) << entry.name;
        EXPECT_EQ(type, entry.kind == SettingKind::Number ? platform::RegType::Dword
                                                          : platform::RegType::Sz)
            << entry.name;
    }
}

TEST_F(VrakSetupTest, RecordsTheDisplayLibraryVersionAndKeepsOneThatIsThere) {
    const auto version = [this] {
        auto registry = platform::openFileRegistry(store.string());
        auto key = registry->openKey(resources::kDirectXKey, platform::RegAccess::Read);
        std::string text;
        return key && platform::queryText(*key, resources::kDirectXVersionValue, 80, &text)
                   ? text
                   : std::string("(missing)");
    };
    ASSERT_EQ(run({"--workdir", "work"}).exitCode, 0);
    EXPECT_EQ(version(), "4.09.00.0904");
    {
        auto registry = platform::openFileRegistry(store.string());
        auto key = registry->createKey(resources::kDirectXKey);
        ASSERT_TRUE(platform::setText(*key, resources::kDirectXVersionValue, "4.07.00.0700"));
    }
    ASSERT_EQ(run({"--workdir", "work"}).exitCode, 0);
    EXPECT_EQ(version(), "4.07.00.0700");
}

TEST_F(VrakSetupTest, AssignmentsAndPasswordOptions) {
    auto r = run({"--workdir", "w", "sensibility=40", "EMAILADDRESS=guard@example.org",
                  "VIEWERFILENAME=eog", "EMAILBODY=", "--password", "Open Sesame~"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto loaded = load();
    EXPECT_EQ(loaded.settings.SENSIBILITY, 40u);
    EXPECT_EQ(loaded.settings.EMAILADDRESS, "guard@example.org");
    EXPECT_EQ(loaded.settings.VIEWERFILENAME, "eog");
    EXPECT_EQ(loaded.settings.EMAILBODY, "");
    EXPECT_EQ(loaded.access.PasswordRequired, 1u);
    EXPECT_EQ(loaded.access.AccessPassword, "Open Sesame~");
    EXPECT_EQ(zelkor::testing::readText(store).find("Open Sesame"), std::string::npos);

    r = run({"--workdir", "w", "--no-password"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    loaded = load();
    EXPECT_EQ(loaded.access.PasswordRequired, 0u);
    // A second run keeps what it is not told to change.
    EXPECT_EQ(loaded.settings.SENSIBILITY, 40u);

    // Without a password option the maker key stays as it was.
    r = run({"--workdir", "w"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(load().access.PasswordRequired, 0u);
}

TEST_F(VrakSetupTest, RefusedArgumentsWriteNothing) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--workdir", "w", "FOO=1"}, "unknown setting \"FOO\""},
        {{"--workdir", "w", "SCANTIME=fast"}, "SCANTIME takes a number"},
        {{"--workdir", "w", "SCANTIME=-1"}, "SCANTIME takes a number"},
        {{"--workdir", "w", "SCANTIME=4294967296"}, "SCANTIME takes a number"},
        {{"--workdir", "w", "SCANTIME="}, "SCANTIME takes a number"},
        {{"--workdir", "w", "EMAILADDRESS=" + std::string(50, 'a')}, "at most 49 characters"},
        {{"--workdir", "w", "WORKINGDIR=/x"}, "--workdir"},
        {{"--workdir", "w", "--password", std::string(50, 'p')}, "at most 49 characters"},
        {{"--workdir", "w", "--password", "x", "--no-password"}, "exclude each other"},
        {{"--workdir", "w", "--password", "open\nsesame"}, "holds a line break"},
        {{"--workdir", "w", "--password", "open\r"}, "holds a line break"},
        // What the mailer and the dialer would refuse.
        {{"--workdir", "w", "EMAILADDRESS=a@example.org\r\nBcc: b@example.org"},
         "EMAILADDRESS: \"a@example.org??Bcc: b@example.org\" is not a mail address"},
        {{"--workdir", "w", "CCEMAILADDRESS=a@example.org; Desk <d@example.org>"},
         "CCEMAILADDRESS: "},
        {{"--workdir", "w", "SMTPFROM=guard"}, "SMTPFROM is not a plain"},
        {{"--workdir", "w", "SMTPSERVER=http://mail.example.org"}, "is not an smtp://host:port"},
        {{"--workdir", "w", "PHONENUMBER=555;ATH"}, "PHONENUMBER may hold only digits"},
        {{"--workdir", "w", "--verbose"}, "unknown argument"},
        {{"--workdir", std::string(300, 'd')}, "at most 243 characters"},
        {{"--workdir", "w[1]"}, "may not contain \"[\" or \"]\""},
        {{"--workdir", "a]/w"}, "may not contain \"[\" or \"]\""},
        {{"SCANTIME=100"}, "--workdir DIR is required"},
        {{"--workdir"}, "--workdir needs a value"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.back());
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(store));
        EXPECT_FALSE(fs::exists(dir / "w"));
    }
}

// --camera changes the source line of [composite] in the card file Vorrak
// reads and nothing else in it; given alone, it leaves the store alone.
// What cannot be a camera is refused with the reason and writes nothing.
TEST_F(VrakSetupTest, CameraSetsOnlyTheCardsCompositeSource) {
    const fs::path card = dir / "vcard.ini";
    const std::string before =
        "; the card\r\n[card]\r\nchip = 10DE:0028\r\n[composite]\r\n; the door\r\n"
        "source = scene:walker\r\nrate = 60\r\n[svideo]\r\nsource = none\r\n";
    const auto withSource = [&before](const std::string& source) {
        std::string text = before;
        text.replace(text.find("scene:walker"), 12, source);
        return text;
    };
    std::ofstream(card, std::ios::binary) << before;
    setenv("ZELKOR_VCARD", card.c_str(), 1);
    std::ofstream(dir / "clip.Y4M") << "";
    std::ofstream(dir / "clip.mp4") << "";

    const auto address = run({"--camera", "rtsp://eve:secret@10.0.0.9:554/live"});
    EXPECT_EQ(address.exitCode, 0) << address.err;
    EXPECT_EQ(address.out.find("secret"), std::string::npos) << address.out;
    EXPECT_NE(address.out.find("rtsp://***@10.0.0.9:554/live"), std::string::npos) << address.out;
    EXPECT_EQ(zelkor::testing::readText(card.string()),
              withSource("stream:rtsp://eve:secret@10.0.0.9:554/live"));
    EXPECT_FALSE(fs::exists(store));

    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"clip.Y4M", "y4m:" + (dir / "clip.Y4M").string()},
        {"clip.mp4", "stream:" + (dir / "clip.mp4").string()},
        {"scene:lighting", "scene:lighting"},
    };
    for (const auto& [camera, source] : accepted) {
        const auto r = run({"--camera", camera});
        EXPECT_EQ(r.exitCode, 0) << camera << ": " << r.err;
        EXPECT_EQ(zelkor::testing::readText(card.string()), withSource(source)) << camera;
    }
    const auto withStore = run({"--workdir", "work", "--camera", "/dev/video3"});
    EXPECT_EQ(withStore.exitCode, 0) << withStore.err;
    EXPECT_EQ(zelkor::testing::readText(card.string()), withSource("v4l2:/dev/video3"));
    EXPECT_TRUE(load().ok);

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "no camera given"},
        {(dir / "gone.mp4").string(), "no such file"},
        {"/dev/sda", "not a video device"},
        {"/dev/video", "not a video device"},
        {"scene:garden", "unknown scene"},
        {"rtsp://cam/live\n[card]", "control characters"},
        {"://nothing", "not a camera address"},
    };
    for (const auto& [camera, reason] : refused) {
        const auto r = run({"--camera", camera});
        EXPECT_EQ(r.exitCode, 2) << camera;
        EXPECT_NE(r.err.find(reason), std::string::npos) << camera << ": " << r.err;
        EXPECT_EQ(zelkor::testing::readText(card.string()), withSource("v4l2:/dev/video3"));
    }
    unsetenv("ZELKOR_VCARD");
}

TEST_F(VrakSetupTest, StationsTakeStoresCardFilesAndFoldersOfTheirOwn) {
    const fs::path shared = dir / "shared.ini";
    setenv("ZELKOR_VCARD", shared.c_str(), 1);
    // The first set-up of all, before any store's folder is there.
    ASSERT_EQ(run({"--station", "A", "--workdir", "work-A", "--camera", "scene:walker"}).exitCode,
              0);
    ASSERT_EQ(run({"--workdir", "work"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir / "config" / "registry-A.reg"));
    EXPECT_NE(
        zelkor::testing::readText((dir / "config" / "vcard-A.ini").string()).find("scene:walker"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(shared));
    EXPECT_EQ(run({"--station", "A", "--workdir", "work-A/."}).exitCode, 0);

    // Another station's folder, however it is named, is refused before
    // anything is written.
    fs::create_directory_symlink(dir / "work", dir / "alias");
    for (const auto& [station, folder, owner] :
         {std::tuple{"B", "work-A", "station A"}, std::tuple{"B", "alias", "default station"},
          std::tuple{"", "work-A/", "station A"}}) {
        std::vector<std::string> args{"--workdir", folder};
        if (*station != '\0') {
            args.insert(args.begin(), {"--station", station});
        }
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 2) << folder;
        EXPECT_NE(r.err.find(owner), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "config" / "registry-B.reg"));
    EXPECT_EQ(run({"--station", "a/b", "--workdir", "x"}).exitCode, 2);
    EXPECT_FALSE(fs::exists(dir / "x"));
    unsetenv("ZELKOR_VCARD");
}

TEST_F(VrakSetupTest, UnwritableStoreIsAFailureAndLeavesTheFile) {
    fs::create_directories(store.parent_path());
    { std::ofstream(store) << "not a settings store\n"; }
    const auto r = run({"--workdir", "w"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the settings store"), std::string::npos) << r.err;
    EXPECT_EQ(zelkor::testing::readText(store), "not a settings store\n");
}

TEST_F(VrakSetupTest, CreatesAnEmptyEventDatabaseAndKeepsAnExistingOne) {
    ASSERT_EQ(run({"--workdir", "work", "--no-password"}).exitCode, 0);
    const auto database = (dir / "work" / "Vrak.mdb").string();
    {
        eventdb::EventDatabase db;
        ASSERT_TRUE(eventdb::OpenEventDatabase(db, database));
        EXPECT_EQ(db.table.recordCount(), 0);
        ASSERT_TRUE(db.table.addNew({{"Desc", "kept"}, {"Bitmap", "/x.bmp"}}));
    }
    ASSERT_EQ(run({"--workdir", "work", "--no-password"}).exitCode, 0);
    eventdb::EventDatabase db;
    ASSERT_TRUE(eventdb::OpenEventDatabase(db, database));
    EXPECT_EQ(db.table.recordCount(), 1);
}

// A database reached through a link stays in use; a link whose database is
// gone is refused, never replaced by an empty database.
TEST_F(VrakSetupTest, ADanglingDatabaseLinkIsRefusedAndKept) {
    fs::create_directories(dir / "work");
    const auto link = dir / "work" / "Vrak.mdb";
    fs::create_symlink("../share/Vrak.mdb", link);
    const auto r = run({"--workdir", "work", "--no-password"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("../share/Vrak.mdb, which is missing"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(dir / "share"));
    EXPECT_FALSE(fs::exists(store));

    fs::create_directories(dir / "share");
    std::string error;
    ASSERT_TRUE(eventdb::CreateEventDatabase((dir / "share" / "Vrak.mdb").string(), &error));
    ASSERT_EQ(run({"--workdir", "work", "--no-password"}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(link));
}

// A second run changes only what it is given: the picture values Vorrak
// saved at exit, the other settings and values it does not know stay.
TEST_F(VrakSetupTest, ASecondRunKeepsWhatItIsNotGiven) {
    ASSERT_EQ(run({"--workdir", "w", "SENSIBILITY=40", "EMAILADDRESS=a@b.c"}).exitCode, 0);
    {
        auto registry = platform::openFileRegistry(store.string());
        Settings picture = load().settings;
        picture.BRIGHTNESS = 17;
        picture.VIDEOSTANDARD = 3;
        SaveVideoSettings(*registry, picture);
        auto key = registry->createKey(kProductKey);
        ASSERT_TRUE(platform::setText(*key, "STOREIMAGEFILENAME", "/w/e.bmp"));
    }
    const auto r = run({"--workdir", "w2", "scantime=700"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto s = load().settings;
    EXPECT_EQ(s.WORKINGDIR, (fs::canonical(dir) / "w2").string());
    EXPECT_EQ(s.SCANTIME, 700u);
    EXPECT_EQ(s.SENSIBILITY, 40u);
    EXPECT_EQ(s.EMAILADDRESS, "a@b.c");
    EXPECT_EQ(s.BRIGHTNESS, 17u);
    EXPECT_EQ(s.VIDEOSTANDARD, 3u);
    EXPECT_EQ(s.CONTRAST, 144u);
    auto registry = platform::openFileRegistry(store.string());
    auto key = registry->openKey(kProductKey, platform::RegAccess::Read);
    std::string kept;
    ASSERT_TRUE(key && platform::queryText(*key, "STOREIMAGEFILENAME", 255, &kept));
    EXPECT_EQ(kept, "/w/e.bmp");
}

// A reader meanwhile must never see half a set-up: every value, the
// password and the display library's version land in one replacement.
TEST_F(VrakSetupTest, OneRunIsOneStoreWrite) {
    fs::create_directories(store.parent_path());
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, store.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE),
              0);
    const auto replacements = [watch, this] {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                    store.filename() == event->name) {
                    ++count;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };
    ASSERT_EQ(run({"--workdir", "w", "--password", "secret", "USEACCESS=1"}).exitCode, 0);
    EXPECT_EQ(replacements(), 1);
    ASSERT_EQ(run({"--workdir", "w", "--no-password", "SENSIBILITY=10", "USEACCESS=1"}).exitCode,
              0);
    EXPECT_EQ(replacements(), 1);
    close(watch);
    const auto loaded = load();
    EXPECT_EQ(loaded.settings.USEACCESS, 1u);
    EXPECT_EQ(loaded.settings.SENSIBILITY, 10u);
    EXPECT_EQ(loaded.access.PasswordRequired, 0u);
}

TEST_F(VrakSetupTest, ValuesOutsideTheirRangesAreRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SENSIBILITY=200", "SENSIBILITY takes a number from 0 to 100, not 200"},
        {"VIDEOSTANDARD=9", "VIDEOSTANDARD takes a number from 0 to 7, not 9"},
        {"SCANTIME=0", "SCANTIME takes a number from 40 to 60000, not 0"},
        {"VIDEOFRAMERATE=2147483648", "VIDEOFRAMERATE takes a number from 1 to 30, not 2147483648"},
        {"VIDEOCONNECTOR=1003", "VIDEOCONNECTOR takes a number from 1001 to 1002"},
        {"BRIGHTNESS=256", "BRIGHTNESS takes a number from 0 to 255"},
        {"STARTHOUR=24", "STARTHOUR takes a number from 0 to 23"},
        {"STARTMINUTE=60", "STARTMINUTE takes a number from 0 to 59"},
        {"VIDEORECORDINGTIME=3601", "VIDEORECORDINGTIME takes a number from 1 to 3600"},
    };
    for (const auto& [assignment, message] : cases) {
        SCOPED_TRACE(assignment);
        const auto r = run({"--workdir", "w", assignment});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(store));
        EXPECT_FALSE(fs::exists(dir / "w"));
    }
    // The ends of a range are allowed.
    const auto r = run({"--workdir", "w", "SCANTIME=100", "VIDEOFRAMERATE=30", "STARTSECOND=59",
                        "VIDEOCONNECTOR=1002", "SENSIBILITY=0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(load().settings.VIDEOFRAMERATE, 30u);
}

// The working directory's limit is the guard engine's: the longest
// folder allowed still holds History.Log within the guard's path limit.
TEST_F(VrakSetupTest, WorkingDirLimitIsTheGuardFilesLimit) {
    const auto canonical = fs::canonical(dir).string() + "/";
    const auto folderOf = [&](size_t length) {
        return canonical + std::string(length - canonical.size(), 'd');
    };
    GuardFiles files;
    GuardState state;
    EXPECT_TRUE(InitGuardFiles(folderOf(kWorkingDirMax), files, state));
    EXPECT_FALSE(InitGuardFiles(folderOf(kWorkingDirMax + 1), files, state));

    auto r = run({"--workdir", folderOf(kWorkingDirMax + 1)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("holds at most 243 characters"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(store));
    r = run({"--workdir", folderOf(kWorkingDirMax)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto loaded = load();
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.settings.WORKINGDIR, folderOf(kWorkingDirMax));
}

// The shared event database's URI goes in like any value; one Histran
// could not use is refused, and the refusal never shows the password.
TEST_F(VrakSetupTest, EventDatabaseIsAConnectionUriWhosePasswordIsNeverShown) {
    const std::string uri = "postgresql://guard:s3cret@db.example/events";
    auto r = run({"--workdir", dir.string(), "--no-password", "EVENTDATABASE=" + uri});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(load().settings.EVENTDATABASE, uri);

    for (const std::string& refused : {std::string("mysql://guard:s3cret@db.example/events"),
                                       uri + "?" + std::string(1100, 'x')}) {
        r = run({"--workdir", dir.string(), "--no-password", "EVENTDATABASE=" + refused});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("guard:***@db.example"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
    }
    EXPECT_EQ(load().settings.EVENTDATABASE, uri);
}

// A relative folder is stored absolute; when there is no current directory
// to resolve it against, it is refused rather than stored relative.
TEST_F(VrakSetupTest, ARelativeWorkingDirWithoutACurrentDirectoryIsRefused) {
    const auto gone = dir / "gone";
    fs::create_directories(gone);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves the folder only after it is removed beneath it.
        // It works on the temporary store, so that a VrakSetup which stored
        // the folder relative is seen here and never writes the real one.
        setenv("ZELKOR_REGISTRY", store.c_str(), 1);
        _exit(chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0 &&
                      execl(VRAKSETUP_PROGRAM, "VrakSetup", "--workdir", "work", nullptr) == 0
                  ? 0
                  : 126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(fs::exists(store));
}

}  // namespace
}  // namespace zelkor::vorrak
