// Page 1's list of cameras when several are attached: the person chooses the
// one to update, and the engine then sees that camera alone.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CameraPicker.h"
#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"
#include "ui_CorvaWindow.h"

#include <QListWidget>

#include <algorithm>
#include <chrono>

namespace corvane::frontend {

using namespace std::chrono_literals;

namespace {

// The rows shown before the list scrolls.
constexpr int kRowsShown = 4;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Found(const std::map<std::string, std::string>& versions, const char* id)
{
    const auto version = versions.find(id);
    return version == versions.end() ? QString() : Q(version->second);
}

// Its name, place and serial number, then its version and whether an update
// is due, as the start page would show them for it alone.
QString RowText(const PickableCamera& camera, const VersionMap& versionMap)
{
    const auto& found = camera.found;
    const CameraVersions& versions = camera.versions;
    const QString name = !versions.name.empty()          ? Q(versions.name)
                         : found.productName.has_value() ? Q(*found.productName)
                                                         : Text("CameraLabel");
    const QString place = Q(fwupdate::clifrontend::CameraPlaceText(found));
    const QString title = found.serialNumber ? Text("CameraRowNameSerial").arg(name, place, Q(*found.serialNumber))
                                             : Text("CameraRowName").arg(name, place);
    if (versions.device.empty())
        return title + u'\n' + Text("CameraRowUnread");

    QVariantMap device;
    QVariantMap image;
    for (const auto& [id, version] : versions.device)
        device.insert(Q(id), Q(version));
    for (const auto& [id, version] : versions.image)
        image.insert(Q(id), Q(version));
    QString current = Found(versions.device, "video");
    QString target = Found(versions.image, "video");
    versionMap.Map(device, &current, image, &target);
    return title + u'\n' +
           (versions.updateDue ? Text("CameraRowOutdated").arg(current, target)
                               : Text("CameraRowCurrent").arg(current));
}

} // namespace

void CorvaWindowController::setupCameraList()
{
    auto& ui = window_->ui();
    ui.cameraListCaption->setText(Text("CameraListLabel"));
    ui.cameraListCaption->setBuddy(ui.cameraList);
    ui.cameraList->setAccessibleName(Text("CameraListLabel"));
    ui.cameraPicker->hide();
    // Queued: the choice rebuilds the list whose signal it answers.
    connect(
        ui.cameraList, &QListWidget::itemSelectionChanged, this,
        [this] {
            const QList<QListWidgetItem*> selected = window_->ui().cameraList->selectedItems();
            chooseCamera(selected.isEmpty()
                             ? std::nullopt
                             : std::optional<std::uint32_t>(selected.front()->data(Qt::UserRole).toUInt()));
        },
        Qt::QueuedConnection);
    cameraPicker_->OnOtherCameras([this] { onOtherCamerasChanged(); });
}

void CorvaWindowController::showCameraList()
{
    auto& ui = window_->ui();
    if (cameraPicker_->Refresh()) {
        log(QStringLiteral("The chosen camera is no longer attached."), util::LogLevel::Info);
        // The licence was opened for the camera that left.
        if (ui.alertPanel->isVisible() && ui.alertOkButton->property("tag").toInt() == AgreeTag)
            closeAlertWindow();
        restartEngine();
    }
    const bool several = cameraPicker_->Several();
    ui.cameraPicker->setVisible(several);
    if (!several)
        return;

    QListWidget* list = ui.cameraList;
    const QSignalBlocker quiet(list);
    const auto& cameras = cameraPicker_->Cameras();
    bool sameCameras = list->count() == static_cast<int>(cameras.size());
    for (int row = 0; sameCameras && row < list->count(); ++row)
        sameCameras = list->item(row)->data(Qt::UserRole).toUInt() == cameras[row].found.locationId;
    if (!sameCameras) {
        list->clear();
        for (const PickableCamera& camera : cameras) {
            auto* item = new QListWidgetItem(list);
            item->setData(Qt::UserRole, camera.found.locationId);
        }
    }
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        item->setText(RowText(cameras[row], versionMap_));
        const bool chosen = cameraPicker_->Chosen() == cameras[row].found.locationId;
        item->setSelected(chosen);
        if (chosen)
            list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
    const int rows = std::min(list->count(), kRowsShown);
    int height = 2 * list->frameWidth();
    for (int row = 0; row < rows; ++row)
        height += list->sizeHintForRow(row);
    list->setFixedHeight(height);
    // The window grows to show the list whole, once the page has settled
    // what else it shows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (const int needed = window_->sizeHint().height(); window_->height() < needed)
                window_->resize(window_->width(), needed);
        },
        Qt::QueuedConnection);
}

bool CorvaWindowController::awaitingCameraChoice() const
{
    return cameraPicker_->Several() && !cameraPicker_->Chosen();
}

void CorvaWindowController::chooseCamera(std::optional<std::uint32_t> locationId)
{
    // The choice is made on page 1 before an update, and kept by it.
    if (locationId == cameraPicker_->Chosen() || currentView_ != StartPage || !shouldCloseWindow())
        return;
    cameraPicker_->Choose(locationId);
    restartEngine();
    log(locationId
            ? QStringLiteral("Camera chosen: usb-%1.").arg(Q(fwupdate::clifrontend::UsbLocationText(*locationId)))
            : QStringLiteral("No camera chosen."),
        util::LogLevel::Info);
    gotoView(StartPage);
}

// The engine hears of its own camera only; the list shows every one.
void CorvaWindowController::onOtherCamerasChanged()
{
    delayedCalls_->After(1s, [this] {
        if (currentView_ == StartPage && shouldCloseWindow() &&
            !timers_->IsActive(QStringLiteral("TID_UPDATE_PROGRESS")))
            gotoView(StartPage);
    });
}

void CorvaWindowController::restartEngine()
{
    implementation_->InitializeController();
    implementation_->RegisterForPnpNotification();
    initializeTasks();
}

} // namespace corvane::frontend
