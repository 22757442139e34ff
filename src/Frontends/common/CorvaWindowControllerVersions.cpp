// The device and version fields: filled from the model's task table, with
// the display versions of the version map where it knows the raw ones.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/WindowText.h"
#include "ui_CorvaWindow.h"

#include <QPalette>

namespace corvane::frontend {

// Only whether the read succeeded comes back; mapDeviceVersion below relies on whatever this read
// loaded into versionMap_.
bool CorvaWindowController::readVersionMap()
{
    return versionMap_.Read();
}

// Either output pointer may be null, and only the non-null ones are written; when the map fails,
// neither output nor mappedVersion_ changes.
bool CorvaWindowController::mapDeviceVersion(const QVariantMap& deviceComponents, QString* deviceVersion,
                                             const QVariantMap& imageComponents, QString* imageVersion)
{
    QString device;
    QString image;
    if (!versionMap_.Map(deviceComponents, &device, imageComponents, &image))
        return false;
    if (deviceVersion)
        *deviceVersion = device;
    if (imageVersion)
        *imageVersion = image;
    // After every successful map the display image version is kept on the controller, replacing
    // any earlier value, even when the caller passed a null imageVersion.
    mappedVersion_ = image;
    return true;
}

void CorvaWindowController::updateUI()
{
    if (!implementation_)
        return;
    auto& ui = window_->ui();
    // Its return value is not used; the loop below reads the table through taskInfoDetails().
    implementation_->GetTaskInfos();

    QVariantMap deviceComponents;
    QVariantMap imageComponents;
    bool audioDeviceShown = false;
    // Each entry adds its raw device and image versions to the two maps keyed by task id; absent
    // parts and empty versions are skipped, and a device version also needs a non-empty id.
    for (const auto& [id, entry] : implementation_->taskInfoDetails().TaskInfo_) {
        const auto& [device, image, extra] = entry;
        const QString taskId = QString::fromStdString(id);
        if (device.present && !id.empty() && !device.version.empty())
            deviceComponents.insert(taskId, QString::fromStdString(device.version));
        if (image.present && !image.version.empty())
            imageComponents.insert(taskId, QString::fromStdString(image.version));

        // Only "audio" and "video" entries fill the fields, and each one overwrites the last. Once
        // an audio entry with a present device is shown, later entries are skipped. A present
        // video device leaves audioDeviceShown false, so a later audio or video entry still
        // replaces it, in the iteration order of TaskInfo_.
        if ((id != "audio" && id != "video") || audioDeviceShown)
            continue;
        if (device.present) {
            ui.deviceNameField->setText(QString::fromStdString(device.name));
            setCurrentVersion(QString::fromStdString(device.version));
            audioDeviceShown = id == "audio";
        } else {
            ui.deviceNameField->setText(Text("IDS_DEVICE_NOT_FOUND"));
            setRichText(ui.currentVersionView, QString());
        }
        if (!image.present) {
            setTargetVersion(Text("ImageNotFound"));
        } else {
            // With no device the target shows empty, yet the field and its caption are still made
            // visible.
            setTargetVersion(device.present ? QString::fromStdString(image.version) : QString());
            ui.targetVersionField->show();
            ui.targetVersionCaption->show();
        }
    }

    setUiEnabled();

    QString deviceVersion;
    QString imageVersion;
    // When the version map knows the raw versions, its display versions replace the raw ones just
    // shown; setTargetVersion also drops any words appended so far.
    if (mapDeviceVersion(deviceComponents, &deviceVersion, imageComponents, &imageVersion)) {
        setCurrentVersion(deviceVersion);
        setTargetVersion(imageVersion);
    }
}

// A version followed by the link to the information panel.
void CorvaWindowController::setCurrentVersion(const QString& version)
{
    setRichText(window_->ui().currentVersionView, PlainHtml(version) + QStringLiteral(" ") + LinkHtml(Text("Info")));
}

void CorvaWindowController::setTargetVersion(const QString& version)
{
    // A new target clears the appended words, so callers must append them again after each
    // setTargetVersion.
    targetVersion_ = version;
    targetVersionAppended_.clear();
    showTargetVersion();
}

// Words appended to the target version ("later", "updating", ...), each once,
// in the link colour.
void CorvaWindowController::appendToTargetVersion(const QString& text)
{
    // contains is a substring test, so a word inside the base version counts: with target "2.6
    // later", appending "later" adds nothing.
    if (targetVersionAppended_.contains(text) || targetVersion_.contains(text))
        return;
    targetVersionAppended_.append(text);
    showTargetVersion();
}

void CorvaWindowController::removeFromTargetVersion(const QString& text)
{
    // removeAll drops every copy; a text that was never appended only causes a redraw.
    targetVersionAppended_.removeAll(text);
    showTargetVersion();
}

// The whole label is rebuilt from targetVersion_ and targetVersionAppended_ on every change,
// reading the link colour from the field's palette each time.
void CorvaWindowController::showTargetVersion()
{
    QLabel* field = window_->ui().targetVersionField;
    QString html = PlainHtml(targetVersion_);
    for (const QString& appended : targetVersionAppended_)
        html += QStringLiteral(" ") + ColouredHtml(appended, field->palette().color(QPalette::Link));
    setRichText(field, html);
}

void CorvaWindowController::setUpdateNote(const QString& html)
{
    setRichText(window_->ui().updateNote, html);
}

void CorvaWindowController::setRichText(QLabel* label, const QString& html)
{
    label->setText(html);
    // The accessible name is derived from the same html, so a screen reader hears what the label
    // shows.
    label->setAccessibleName(ReadText(html));
}

} // namespace corvane::frontend
