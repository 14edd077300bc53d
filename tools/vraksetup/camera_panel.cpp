#include "tools/vraksetup/camera_panel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "vcard/scene.h"

namespace zelkor::tools {

namespace {

constexpr std::string_view kScenePrefix = "scene:";
constexpr std::string_view kDefaultScene = "walker";
constexpr int kTestPollMs = 100;
// Opening a source that never answers is left to finish on its own.
constexpr uint32_t kGiveUpMs = CameraPanel::TestWaitMs + 2000;

// The controls carry names that tests and the screen reader find them by.
template <class Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QComboBox* listOf(const std::vector<std::string>& items, const char* name) {
    auto* list = named(new QComboBox(), name);
    for (const auto& item : items) {
        list->addItem(qs(item));
    }
    return list;
}

std::vector<std::string> sceneNameList() {
    std::vector<std::string> names;
    std::string_view all = vcard::sceneNames();
    while (!all.empty()) {
        const size_t comma = std::min(all.find(", "), all.size());
        names.emplace_back(all.substr(0, comma));
        all.remove_prefix(std::min(comma + 2, all.size()));
    }
    return names;
}

// The video devices there are now, /dev/video0 first.
std::vector<std::string> videoDevices() {
    std::vector<std::string> devices;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string path = entry.path().string();
        if (CameraSourceOf(path).location.starts_with("v4l2:")) {
            devices.push_back(path);
        }
    }
    std::sort(devices.begin(), devices.end());
    return devices;
}

bool hasPrefix(const std::string& text, std::string_view prefix) {
    return text.starts_with(prefix);
}

QImage imageOf(const vcard::Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_Grayscale8);
    for (int row = 0; row < picture.height; ++row) {
        std::copy_n(picture.y.data() + size_t(row) * size_t(picture.width), picture.width,
                    image.scanLine(row));
    }
    return image;
}

}  // namespace

CameraPanel::CameraPanel(const std::string& stored, std::function<void()> changed)
    : QGroupBox("Camera"), stored_(stored) {
    setObjectName("cameraSource");
    auto* grid = new QGridLayout(this);
    scene_ = named(new QRadioButton("Built-in scene:"), "cameraUseScene");
    sceneName_ = listOf(sceneNameList(), "cameraScene");
    file_ = named(new QRadioButton("Video file:"), "cameraUseFile");
    fileName_ = named(new QLineEdit(), "cameraFile");
    auto* browse = named(new QPushButton("Browse..."), "browseCameraFile");
    address_ = named(new QRadioButton("Camera address:"), "cameraUseAddress");
    addressText_ = named(new QLineEdit(), "cameraAddress");
    addressText_->setPlaceholderText("rtsp://user:password@camera/stream");
    device_ = named(new QRadioButton("Video device:"), "cameraUseDevice");
    deviceName_ = listOf(videoDevices(), "cameraDevice");
    test_ = named(new QPushButton("Test"), "cameraTest");
    testResult_ = named(new QLabel(), "cameraTestResult");
    testResult_->setWordWrap(true);

    grid->addWidget(scene_, 0, 0);
    grid->addWidget(sceneName_, 0, 1);
    grid->addWidget(file_, 1, 0);
    grid->addWidget(fileName_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(address_, 2, 0);
    grid->addWidget(addressText_, 2, 1);
    grid->addWidget(device_, 3, 0);
    grid->addWidget(deviceName_, 3, 1);
    grid->addWidget(test_, 4, 0, Qt::AlignTop);
    grid->addWidget(testResult_, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    showStored(stored);
    initialChoice_ = choiceShown();
    const auto refresh = [changed] { changed(); };
    for (QRadioButton* radio : {scene_, file_, address_, device_}) {
        connect(radio, &QRadioButton::toggled, this, refresh);
    }
    connect(sceneName_, &QComboBox::currentIndexChanged, this, refresh);
    connect(deviceName_, &QComboBox::currentIndexChanged, this, refresh);
    connect(fileName_, &QLineEdit::textChanged, this, refresh);
    connect(addressText_, &QLineEdit::textChanged, this, refresh);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, "Video file", fileName_->text());
        if (!chosen.isEmpty()) {
            fileName_->setText(chosen);
            file_->setChecked(true);
        }
    });
    connect(test_, &QPushButton::clicked, this, [this] { startTest(); });
    testTimer_.setInterval(kTestPollMs);
    connect(&testTimer_, &QTimer::timeout, this, [this] { showOutcome(); });
}

void CameraPanel::showStored(const std::string& stored) {
    // Without a configuration the card shows its built-in scene.
    const std::string location = stored.empty() ? "scene:" + std::string(kDefaultScene) : stored;
    if (hasPrefix(location, kScenePrefix)) {
        scene_->setChecked(true);
        sceneName_->setCurrentText(qs(location.substr(kScenePrefix.size())));
    } else if (hasPrefix(location, "v4l2:")) {
        device_->setChecked(true);
        const QString device = qs(location.substr(5));
        if (deviceName_->findText(device) < 0) {
            deviceName_->addItem(device);
        }
        deviceName_->setCurrentText(device);
    } else if (hasPrefix(location, "stream:") && IsCameraAddress(location.substr(7))) {
        address_->setChecked(true);
        addressText_->setText(qs(location.substr(7)));
    } else if (hasPrefix(location, "stream:") || hasPrefix(location, "y4m:")) {
        file_->setChecked(true);
        fileName_->setText(qs(location.substr(location.find(':') + 1)));
    }
}

CameraSource CameraPanel::chosen() const {
    if (scene_->isChecked()) {
        return CameraSourceOf("scene:" + sceneName_->currentText().toStdString());
    }
    if (file_->isChecked()) {
        return CameraSourceOf(fileName_->text().toStdString());
    }
    if (address_->isChecked()) {
        const std::string address = addressText_->text().toStdString();
        if (!IsCameraAddress(address)) {
            return {{}, "a camera address looks like rtsp://camera/stream"};
        }
        return CameraSourceOf(address);
    }
    if (device_->isChecked()) {
        if (deviceName_->currentText().isEmpty()) {
            return {{}, "no video device was found"};
        }
        return CameraSourceOf(deviceName_->currentText().toStdString());
    }
    return {stored_, {}};
}

std::string CameraPanel::choiceShown() const {
    for (const auto& [radio, text] :
         {std::pair{scene_, sceneName_->currentText()}, std::pair{file_, fileName_->text()},
          std::pair{address_, addressText_->text()},
          std::pair{device_, deviceName_->currentText()}}) {
        if (radio->isChecked()) {
            return radio->objectName().toStdString() + "\n" + text.toStdString();
        }
    }
    return {};
}

bool CameraPanel::changed() const {
    return choiceShown() != initialChoice_;
}

std::string CameraPanel::problem() const {
    if (!changed()) {
        return {};
    }
    const CameraSource camera = chosen();
    return camera.location.empty() ? "Camera: " + camera.error : std::string();
}

void CameraPanel::startTest() {
    const CameraSource camera = chosen();
    testResult_->setPixmap({});
    if (camera.location.empty()) {
        testResult_->setText(qs("Test failed: " + MaskCredentials(camera.error)));
        return;
    }
    probe_ = std::make_unique<SourceProbe>(camera.location, TestWaitMs);
    testStarted_.start();
    testResult_->setText(qs("Trying " + MaskCredentials(camera.location) + " ..."));
    test_->setEnabled(false);
    testTimer_.start();
}

void CameraPanel::showOutcome() {
    const std::optional<ProbeOutcome> outcome = probe_->outcome();
    if (!outcome && testStarted_.elapsed() < kGiveUpMs) {
        return;
    }
    testTimer_.stop();
    test_->setEnabled(true);
    probe_.reset();
    if (!outcome) {
        testResult_->setText("Test failed: the camera does not answer");
    } else if (!outcome->error.empty()) {
        testResult_->setText(qs("Test failed: " + MaskCredentials(outcome->error)));
    } else {
        testResult_->setPixmap(QPixmap::fromImage(imageOf(outcome->picture)));
    }
}

}  // namespace zelkor::tools
