#pragma once

#include <QString>
#include <QVariantMap>

namespace corvane::frontend {

// The display versions of raw firmware versions, from the bundle's
// versionMap.plist: version keys (the camera's product id text, "_ca_" and
// the video version, ...) mapped to dictionaries whose "Version" is the
// version shown to the user.
class VersionMap {
public:
    // The bundle's Resources/versionMap.plist, or the file at `path`. False,
    // and the map empty, when the file is missing or holds no dictionary.
    bool Read();
    bool Read(const QString& path);
    // The same for the contents of such a file.
    bool Load(const QVariant& contents);
    bool Empty() const;

    // The display versions of the device's and the image's components (task
    // id -> raw version), through the pointers given. A key the map lacks
    // shows as "1.1". False, leaving both untouched, when either side or the
    // map is empty.
    bool Map(const QVariantMap& deviceComponents, QString* deviceVersion, const QVariantMap& imageComponents,
             QString* imageVersion) const;

private:
    QString DisplayVersion(const QVariantMap& components) const;

    QVariantMap map_;
};

// The camera's product id as version keys name it: four upper-case hex digits.
QString CameraProductIdText();

} // namespace corvane::frontend
