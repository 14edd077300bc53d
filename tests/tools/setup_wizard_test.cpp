#include "tools/vraksetup/setup_wizard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/recording_ui.h"
#include "platform/registry.h"
#include "tests/support/qt_app.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tools/vraksetup/camera_panel.h"
#include "tools/vraksetup/setup_request.h"
#include "vorrak/config/password.h"
#include "vorrak/config/settings_store.h"
#include "vorrak/resources/strings.h"

namespace zelkor::tools {
namespace {

namespace fs = std::filesystem;

class SetupWizardTest : public ::testing::Test {
  protected:
    SetupWizardTest()
        : store(dir.file("registry.reg")), work(dir.file("work")), vcard(dir.file("vcard.ini")) {
        zelkor::testing::qtApp();
    }

    std::unique_ptr<SetupWizard> open() {
        registry = platform::openFileRegistry(store);
        auto wizard = std::make_unique<SetupWizard>(*registry, ui, vcard);
        wizard->show();
        return wizard;
    }

    template <class T>
    static T* control(SetupWizard& wizard, const char* name) {
        auto* found = wizard.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static bool canGoOn(SetupWizard& wizard) {
        const auto which = wizard.nextId() == -1 ? QWizard::FinishButton : QWizard::NextButton;
        return wizard.button(which)->isEnabled();
    }

    static std::string problem(SetupWizard& wizard) {
        auto* label = wizard.currentPage()->findChild<QLabel*>("problem");
        return label == nullptr ? "(no problem label)" : label->text().toStdString();
    }

    static void writeText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    static void next(SetupWizard& wizard) {
        ASSERT_TRUE(canGoOn(wizard)) << problem(wizard);
        wizard.button(QWizard::NextButton)->click();
    }

    static void finish(SetupWizard& wizard) {
        ASSERT_TRUE(canGoOn(wizard)) << problem(wizard);
        wizard.button(QWizard::FinishButton)->click();
    }

    // What a fresh Vorrak would load from the store.
    struct Loaded {
        bool ok = false;
        vorrak::Settings settings;
        vorrak::AccessControl access;
    };
    Loaded load() {
        auto reader = platform::openFileRegistry(store);
        platform::RecordingUi boxes;
        vorrak::RunOptions options;
        vorrak::SettingsHost host{*reader, boxes, "viewer", [](uint32_t) {}, [](int) {}};
        Loaded loaded;
        loaded.ok = vorrak::LoadSettings(host, loaded.settings, loaded.access, options);
        return loaded;
    }

    // An installation as an earlier set-up left it.
    void fillStore() {
        registry = platform::openFileRegistry(store);
        SetupValues values;
        values.setText("WORKINGDIR", work);
        values.setNumber("SENSIBILITY", 40);
        values.setNumber("BRIGHTNESS", 17);
        values.setNumber("VIDEOSTANDARD", 5);
        values.setNumber("PLAYWARNINGSOUND", 0);
        values.setText("EMAILADDRESS", "guard@example.org");
        ASSERT_TRUE(WriteSetup(*registry, values,
                               {PasswordChange::Set, *vorrak::ScramblePassword("Open Sesame")}));
    }

    zelkor::testing::TempDir dir;
    std::string store;
    std::string work;
    std::string vcard;
    std::unique_ptr<platform::Registry> registry;
    platform::RecordingUi ui;
};

TEST_F(SetupWizardTest, ANewInstallationWalkedThroughEveryPage) {
    auto wizard = open();
    EXPECT_EQ(control<QLineEdit>(*wizard, "WORKINGDIR")->text(), QDir::homePath() + "/Oculara");
    control<QLineEdit>(*wizard, "WORKINGDIR")->setText(QString::fromStdString(work));
    const std::vector<std::string> pages = {"workingDirPage", "cameraPage",       "detectionPage",
                                            "eventPage",      "notificationPage", "databasePage",
                                            "webPagePage",    "passwordPage"};
    for (const auto& page : pages) {
        ASSERT_EQ(wizard->currentPage()->objectName().toStdString(), page);
        if (page == "cameraPage") {
            control<QComboBox>(*wizard, "VIDEOSTANDARD")->setCurrentIndex(3);
            control<QComboBox>(*wizard, "VIDEOCONNECTOR")->setCurrentIndex(1);
        } else if (page == "detectionPage") {
            control<QSpinBox>(*wizard, "SENSIBILITY")->setValue(55);
            control<QComboBox>(*wizard, "USESCHEDULE")->setCurrentIndex(2);
            control<QSpinBox>(*wizard, "STARTHOUR")->setValue(6);
        } else if (page == "eventPage") {
            control<QCheckBox>(*wizard, "VIDEOCAPTURE")->setChecked(true);
            control<QSpinBox>(*wizard, "VIDEORECORDINGTIME")->setValue(10);
        } else if (page == "notificationPage") {
            control<QCheckBox>(*wizard, "EMAILNOTIFY")->setChecked(true);
            control<QLineEdit>(*wizard, "EMAILADDRESS")->setText("guard@example.org");
            control<QLineEdit>(*wizard, "PHONENUMBER")->setText("+41 44 000 00 00");
        } else if (page == "databasePage") {
            control<QCheckBox>(*wizard, "USEACCESS")->setChecked(true);
        } else if (page == "webPagePage") {
            EXPECT_EQ(control<QSpinBox>(*wizard, "UPDATEWEBPAGE")->text(), "Off");
            control<QSpinBox>(*wizard, "UPDATEWEBPAGE")->setValue(10);
            control<QLineEdit>(*wizard, "WEBPAGEFILENAME")->setText("/srv/www/cam.html");
        } else if (page == "passwordPage") {
            control<QRadioButton>(*wizard, "usePassword")->setChecked(true);
            control<QLineEdit>(*wizard, "password")->setText("Open Sesame");
            control<QLineEdit>(*wizard, "passwordAgain")->setText("Open Sesame");
        }
        EXPECT_TRUE(
            zelkor::testing::saveScreenshot(wizard->grab().toImage(), "setup_wizard_" + page));
        if (page != pages.back()) {
            next(*wizard);
        }
    }
    EXPECT_FALSE(fs::exists(store));  // nothing is written before Finish
    finish(*wizard);
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.boxes.empty());

    EXPECT_TRUE(fs::exists(work + "/" + std::string(resources::kDatabaseFileName)));
    const auto loaded = load();
    ASSERT_TRUE(loaded.ok);
    const auto& s = loaded.settings;
    EXPECT_EQ(s.WORKINGDIR, work);
    EXPECT_EQ(s.VIDEOSTANDARD, 3u);
    EXPECT_EQ(s.VIDEOCONNECTOR, 1002u);
    EXPECT_EQ(s.SENSIBILITY, 55u);
    EXPECT_EQ(s.USESCHEDULE, 3u);
    EXPECT_EQ(s.STARTHOUR, 6u);
    EXPECT_EQ(s.VIDEOCAPTURE, 1u);
    EXPECT_EQ(s.VIDEORECORDINGTIME, 10u);
    EXPECT_EQ(s.EMAILNOTIFY, 1u);
    EXPECT_EQ(s.EMAILADDRESS, "guard@example.org");
    EXPECT_EQ(s.PHONENUMBER, "+41 44 000 00 00");
    EXPECT_EQ(s.USEACCESS, 1u);
    EXPECT_EQ(s.UPDATEWEBPAGE, 10u);
    EXPECT_EQ(s.WEBPAGEFILENAME, "/srv/www/cam.html");
    // Untouched values hold their defaults.
    EXPECT_EQ(s.CONTRAST, 144u);
    EXPECT_EQ(s.SCANTIME, 500u);
    EXPECT_EQ(s.VIEWERFILENAME, std::string(vorrak::kDesktopOpener));
    EXPECT_EQ(s.EMAILBODY, "Zelkor Oculara Warning....");
    EXPECT_EQ(loaded.access.PasswordRequired, 1u);
    EXPECT_EQ(loaded.access.AccessPassword, "Open Sesame");

    // As text: every value of the table under the product key, the
    // password switched on, the display library's version recorded, and
    // the password itself nowhere readable.
    const auto text = zelkor::testing::readText(store);
    for (const auto& entry : SetupSettings()) {
        EXPECT_NE(text.find("\"" + std::string(entry.name) + "\"="), std::string::npos)
            << entry.name;
    }
    EXPECT_NE(text.find("\"SENSIBILITY\"=dword:00000037\n"), std::string::npos);
    EXPECT_NE(text.find("\"WORKINGDIR\"=\"" + work + "\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"RUNNORMAL\"=dword:000012da\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX]\n\"Version\"=\"" +
                        std::string(resources::kInstalledDirectXVersion) + "\""),
              std::string::npos);
    EXPECT_EQ(text.find("Open Sesame"), std::string::npos);
}

// Running it again starts from the store and changes only what is changed.
// The camera page sets the card's camera as the command line does: only the
// source line of [composite] changes. A camera that cannot be used keeps the
// page from being finished and Test tells why.
TEST_F(SetupWizardTest, TheCameraPageSetsOnlyTheCardsCameraLine) {
    const std::string card =
        "; my card\n[composite]\n; the door\nsource = scene:static\nrate = 50\n";
    writeText(vcard, card);
    auto wizard = open();
    control<QLineEdit>(*wizard, "WORKINGDIR")->setText(QString::fromStdString(work));
    next(*wizard);
    EXPECT_TRUE(control<QRadioButton>(*wizard, "cameraUseScene")->isChecked());
    control<QRadioButton>(*wizard, "cameraUseFile")->setChecked(true);
    control<QLineEdit>(*wizard, "cameraFile")
        ->setText(QString::fromStdString(dir.file("gone.mp4")));
    EXPECT_FALSE(canGoOn(*wizard));
    EXPECT_NE(problem(*wizard).find("no such file"), std::string::npos) << problem(*wizard);
    control<QPushButton>(*wizard, "cameraTest")->click();
    EXPECT_EQ(control<QLabel>(*wizard, "cameraTestResult")->text().toStdString(),
              "Test failed: no such file: " + dir.file("gone.mp4"));

    control<QRadioButton>(*wizard, "cameraUseAddress")->setChecked(true);
    control<QLineEdit>(*wizard, "cameraAddress")->setText("rtsp://eve:secret@10.0.0.9/live");
    while (wizard->nextId() != -1) {
        next(*wizard);
    }
    control<QRadioButton>(*wizard, "noPassword")->setChecked(true);
    finish(*wizard);
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(zelkor::testing::readText(vcard),
              "; my card\n[composite]\n; the door\nsource = "
              "stream:rtsp://eve:secret@10.0.0.9/live\nrate = 50\n");
}

// A picture or a reason, within the wait: a file the card cannot read gives
// the card's own reason, a scene its first picture.
TEST_F(SetupWizardTest, TheCameraTestShowsAPictureOrWhyThereIsNone) {
    const std::string junk = dir.file("junk.y4m");
    writeText(junk, "not a video\n");
    auto wizard = open();
    auto* result = control<QLabel>(*wizard, "cameraTestResult");
    control<QRadioButton>(*wizard, "cameraUseFile")->setChecked(true);
    control<QLineEdit>(*wizard, "cameraFile")->setText(QString::fromStdString(junk));
    control<QPushButton>(*wizard, "cameraTest")->click();
    ASSERT_TRUE(QTest::qWaitFor([result] { return result->text().startsWith("Test failed"); },
                                int(CameraPanel::TestWaitMs)))
        << result->text().toStdString();
    EXPECT_NE(result->text().toStdString().find("junk.y4m"), std::string::npos)
        << result->text().toStdString();

    control<QRadioButton>(*wizard, "cameraUseScene")->setChecked(true);
    control<QPushButton>(*wizard, "cameraTest")->click();
    ASSERT_TRUE(QTest::qWaitFor([result] { return !result->pixmap().isNull(); },
                                int(CameraPanel::TestWaitMs)))
        << result->text().toStdString();
    EXPECT_EQ(result->pixmap().size(), QSize(SourceProbe::ProbeWidth, SourceProbe::ProbeHeight));
}

TEST_F(SetupWizardTest, AFilledStoreChangesOnlyWhatTheUserChanges) {
    fillStore();
    const auto before = ReadSetupValues(*registry);
    const auto textBefore = zelkor::testing::readText(store);

    auto wizard = open();
    EXPECT_EQ(control<QLineEdit>(*wizard, "WORKINGDIR")->text().toStdString(), work);
    EXPECT_EQ(control<QSpinBox>(*wizard, "SENSIBILITY")->value(), 40);
    EXPECT_EQ(control<QComboBox>(*wizard, "VIDEOSTANDARD")->currentText(), "PAL-N");
    EXPECT_FALSE(control<QCheckBox>(*wizard, "PLAYWARNINGSOUND")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*wizard, "password")->text(), "Open Sesame");
    control<QSpinBox>(*wizard, "SCANTIME")->setValue(700);
    while (wizard->nextId() != -1) {
        next(*wizard);
    }
    finish(*wizard);
    ASSERT_EQ(wizard->result(), QDialog::Accepted);

    auto reader = platform::openFileRegistry(store);
    const auto after = ReadSetupValues(*reader);
    for (const auto& entry : SetupSettings()) {
        SCOPED_TRACE(entry.name);
        if (entry.name == "SCANTIME") {
            EXPECT_EQ(after.number(entry.name), 700u);
        } else if (entry.kind == vorrak::SettingKind::Number) {
            EXPECT_EQ(after.number(entry.name), before.number(entry.name));
        } else {
            EXPECT_EQ(after.text(entry.name), before.text(entry.name));
        }
    }
    // The text differs in that one line alone.
    auto expected = textBefore;
    const std::string oldLine = "\"SCANTIME\"=dword:000001f4";
    ASSERT_NE(expected.find(oldLine), std::string::npos);
    expected.replace(expected.find(oldLine), oldLine.size(), "\"SCANTIME\"=dword:000002bc");
    EXPECT_EQ(zelkor::testing::readText(store), expected);
    EXPECT_EQ(load().access.AccessPassword, "Open Sesame");
}

// The folder is stored in the form VrakSetup's command line stores it, so
// that Vorrak's files get the same names whichever way it was set up.
TEST_F(SetupWizardTest, TheWorkingDirectoryIsStoredNormalisedAsTheCommandLineStoresIt) {
    fillStore();
    auto wizard = open();
    const std::string typed = dir.file("cams") + "/old/.././cam1//";
    control<QLineEdit>(*wizard, "WORKINGDIR")->setText(QString::fromStdString(typed));
    while (wizard->nextId() != -1) {
        next(*wizard);
    }
    finish(*wizard);
    ASSERT_EQ(wizard->result(), QDialog::Accepted);
    const std::string normalised = dir.file("cams") + "/cam1";
    EXPECT_EQ(normalised, AbsoluteWorkDir(typed));
    EXPECT_EQ(load().settings.WORKINGDIR, normalised);
    EXPECT_TRUE(fs::is_directory(normalised));
    EXPECT_FALSE(fs::exists(dir.file("cams") + "/old")) << "created only to be left again";
}

// A window that grew page by page ran its buttons off the foot of a
// 1024x768 screen: every page keeps one size that fits such a screen with
// room for a window manager's title bar and a panel, shows its buttons, and
// gives its fields the room they need (long pages scroll).
TEST_F(SetupWizardTest, EveryPageFitsA1024By768ScreenWithItsButtons) {
    fillStore();
    auto wizard = open();
    const QSize screen(1024, 768);
    constexpr int kTitleBarAndPanel = 80;
    const QSize size = wizard->size();
    EXPECT_LE(size.width(), screen.width());
    EXPECT_LE(size.height() + kTitleBarAndPanel, screen.height());
    for (;;) {
        QApplication::processEvents();
        QWizardPage* page = wizard->currentPage();
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_EQ(wizard->width(), size.width());
        EXPECT_EQ(wizard->height(), size.height());
        EXPECT_LE(page->minimumSizeHint().height(), page->height());
        EXPECT_LE(page->minimumSizeHint().width(), page->width());
        const bool last = wizard->nextId() == -1;
        for (auto which :
             {last ? QWizard::FinishButton : QWizard::NextButton, QWizard::CancelButton}) {
            QAbstractButton* button = wizard->button(which);
            const QRect where(button->mapTo(wizard.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible()) << which;
            EXPECT_TRUE(wizard->rect().contains(where)) << which;
        }
        if (last) {
            break;
        }
        next(*wizard);
    }
}

TEST_F(SetupWizardTest, CancelWritesNothing) {
    fillStore();
    const auto bytes = zelkor::testing::readText(store);
    auto wizard = open();
    control<QLineEdit>(*wizard, "WORKINGDIR")->setText(QString::fromStdString(dir.file("other")));
    next(*wizard);
    control<QComboBox>(*wizard, "VIDEOSTANDARD")->setCurrentIndex(0);
    wizard->button(QWizard::CancelButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(zelkor::testing::readText(store), bytes);
    EXPECT_FALSE(fs::exists(dir.file("other")));
}

// Without a password of the user's in the store Vorrak would ask for its
// built-in one, which the user has never seen: the page makes no choice
// for the user, and Finish waits for one.
TEST_F(SetupWizardTest, WithoutAStoredPasswordTheUserMustChooseOne) {
    for (const bool runNormalOnly : {false, true}) {
        SCOPED_TRACE(runNormalOnly ? "RUNNORMAL without RUNSTRING" : "fresh store");
        fs::remove(store);
        ui.boxes.clear();
        if (runNormalOnly) {
            registry = platform::openFileRegistry(store);
            auto key = registry->createKey(vorrak::kMakerKey);
            ASSERT_TRUE(
                platform::setNumber(*key, resources::kRunNormalValue, vorrak::kRunNormalPassword));
        }
        const auto storeText = [&] {
            return fs::exists(store) ? zelkor::testing::readText(store) : std::string();
        };
        const auto before = storeText();
        auto wizard = open();
        control<QLineEdit>(*wizard, "WORKINGDIR")->setText(QString::fromStdString(work));
        while (wizard->nextId() != -1) {
            next(*wizard);
        }
        auto* noPassword = control<QRadioButton>(*wizard, "noPassword");
        auto* usePassword = control<QRadioButton>(*wizard, "usePassword");
        EXPECT_FALSE(noPassword->isChecked());
        EXPECT_FALSE(usePassword->isChecked());
        EXPECT_EQ(control<QLineEdit>(*wizard, "password")->text(), "");
        EXPECT_EQ(control<QLineEdit>(*wizard, "passwordAgain")->text(), "");
        EXPECT_FALSE(canGoOn(*wizard));
        const std::string missing = "Choose no password, or a password typed twice.";
        EXPECT_EQ(problem(*wizard), missing);
        EXPECT_TRUE(zelkor::testing::saveScreenshot(wizard->grab().toImage(),
                                                    "setup_wizard_passwordPage_unchosen"));
        wizard->accept();  // as a script could, past the disabled button
        EXPECT_EQ(ui.texts(), std::vector<std::string>{missing});
        EXPECT_EQ(storeText(), before);

        if (runNormalOnly) {
            noPassword->setChecked(true);
        } else {
            usePassword->setChecked(true);
            control<QLineEdit>(*wizard, "password")->setText("Open Sesame");
            control<QLineEdit>(*wizard, "passwordAgain")->setText("Open Sesame");
        }
        finish(*wizard);
        ASSERT_EQ(wizard->result(), QDialog::Accepted);
        const auto loaded = load();
        EXPECT_EQ(loaded.access.PasswordRequired, runNormalOnly ? 0u : 1u);
        if (!runNormalOnly) {
            EXPECT_EQ(loaded.access.AccessPassword, "Open Sesame");
        }
    }
}

TEST_F(SetupWizardTest, RefusedInputCannotBeFinished) {
    // Values out of range from an older set-up are shown, not changed
    // behind the user's back, and hold the page until they are mended.
    fillStore();
    {
        auto key = registry->createKey(vorrak::kProductKey);
        ASSERT_TRUE(platform::setNumber(*key, "VIDEOSTANDARD", 9));
        ASSERT_TRUE(platform::setNumber(*key, "SENSIBILITY", 200));
    }
    auto wizard = open();
    auto* workDir = control<QLineEdit>(*wizard, "WORKINGDIR");
    for (const auto& refused : {std::string("work"), std::string(), dir.file("[cam]"),
                                "/" + std::string(vorrak::kWorkingDirMax, 'd')}) {
        workDir->setText(QString::fromStdString(refused));
        EXPECT_FALSE(canGoOn(*wizard)) << refused;
        EXPECT_NE(problem(*wizard), "") << refused;
    }
    workDir->setText(QString::fromStdString(work));
    next(*wizard);

    EXPECT_FALSE(canGoOn(*wizard));
    EXPECT_EQ(problem(*wizard), "VIDEOSTANDARD takes a number from 0 to 7, not 9.");
    control<QComboBox>(*wizard, "VIDEOSTANDARD")->setCurrentIndex(7);
    next(*wizard);

    EXPECT_FALSE(canGoOn(*wizard));
    EXPECT_EQ(problem(*wizard), "SENSIBILITY takes a number from 0 to 100, not 200.");
    // Typed input stays within the range.
    auto* sensitivity = control<QSpinBox>(*wizard, "SENSIBILITY");
    sensitivity->setValue(0);
    sensitivity->selectAll();
    QTest::keyClicks(sensitivity, "500");
    EXPECT_LE(sensitivity->value(), 100);
    EXPECT_TRUE(canGoOn(*wizard));
    QTest::keyClicks(control<QSpinBox>(*wizard, "SCANTIME"), "99999");
    EXPECT_LE(control<QSpinBox>(*wizard, "SCANTIME")->value(), 60000);
    while (wizard->nextId() != -1) {
        next(*wizard);
    }

    auto* again = control<QLineEdit>(*wizard, "passwordAgain");
    again->setText("Open Sesam");
    EXPECT_FALSE(canGoOn(*wizard));
    EXPECT_EQ(problem(*wizard), "The two passwords differ.");
    const auto bytes = zelkor::testing::readText(store);
    wizard->accept();  // as a script could, past the disabled button
    EXPECT_EQ(zelkor::testing::readText(store), bytes);
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_EQ(ui.texts(), (std::vector<std::string>{"The two passwords differ."}));
    for (auto* edit : {control<QLineEdit>(*wizard, "password"), again}) {
        edit->setText("Open\nSesame");
    }
    EXPECT_FALSE(canGoOn(*wizard));
    EXPECT_EQ(problem(*wizard),
              "The password holds a line break, which cannot be typed at the password prompt.");

    control<QRadioButton>(*wizard, "noPassword")->setChecked(true);
    EXPECT_TRUE(canGoOn(*wizard));
    finish(*wizard);
    const auto loaded = load();
    EXPECT_EQ(loaded.settings.VIDEOSTANDARD, 7u);
    EXPECT_LE(loaded.settings.SENSIBILITY, 100u);
    EXPECT_EQ(loaded.access.PasswordRequired, 0u);
}

}  // namespace
}  // namespace zelkor::tools
