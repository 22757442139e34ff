#include "Frontends/common/DebugLogUpload.h"

#include "Frontends/common/LogRedaction.h"
#include "analytic/AwsManager.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

namespace corvane::frontend {

namespace {

// Runs that never showed a display version have always reached the store's
// readers with this text in its place.
const QString kNoMappedVersion = QStringLiteral("(null)");

} // namespace

const char* DebugLogBucket()
{
    // The documents folder follows the user's XDG user-dirs settings.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo::exists(documents + QStringLiteral("/s3bucket.txt")) ? kDevelopmentLogBucket : kReleaseLogBucket;
}

QString ExitStatusWord(int exitCode)
{
    switch (exitCode) {
    case 0:
        return QStringLiteral("Success");
    case 1:
        return QStringLiteral("Failure");
    case 3:
        return QStringLiteral("NeverUpdate");
    case 21:
        return QStringLiteral("UpdateLater1Hr");
    case 22:
        return QStringLiteral("UpdateLater1Day");
    case 23:
        return QStringLiteral("UpdateLater1Week");
    default:
        return QStringLiteral("Unknown");
    }
}

DebugLogDestination DebugLogDestinationFor(const QString& logFile, int exitCode, const QString& mappedVersion,
                                           const QString& nodeId)
{
    const QString status = ExitStatusWord(exitCode);
    const QString fileName = logFile.section(u'/', -1);
    const qsizetype stamp = fileName.lastIndexOf(u'_');
    // mid() yields what is there, so a short or odd name cannot read past its end.
    const auto field = [&](qsizetype offset, qsizetype length) {
        return stamp < 0 ? QString() : fileName.mid(stamp + offset, length);
    };
    const QString node = QString(nodeId).remove(u'\n');
    const QString version = mappedVersion.isEmpty() ? kNoMappedVersion : mappedVersion;
    const QString uploadName = QStringLiteral("MAC_%1_v%2_%3_%4").arg(node, version, status, fileName);
    const QStringList key{QStringLiteral("KITE"), status, field(1, 4), field(5, 2), field(7, 2),
                          field(11, 2),           node,   uploadName};
    return {DebugLogBucket(), key.join(u'/').toStdString()};
}

std::optional<std::string> LogAsSent(const QString& logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Redacted(file.readAll().toStdString(), PersonalDetails::OfThisProcess());
}

bool SendDebuglog(const QString& logFile, int exitCode, const QString& mappedVersion)
{
    const std::optional<std::string> text = LogAsSent(logFile);
    // The copy sent is private to the user (0600) and goes with this call.
    QTemporaryFile copy;
    if (!text || !copy.open() || copy.write(text->data(), static_cast<qint64>(text->size())) < 0 || !copy.flush())
        return false;
    const DebugLogDestination destination = DebugLogDestinationFor(logFile, exitCode, mappedVersion, GetNodeId());
    return analytic::AwsManager::SendFileToS3(destination.bucket, destination.key,
                                              QFile::encodeName(copy.fileName()).toStdString(), kUploadWithin);
}

} // namespace corvane::frontend
