/*
 * Host-facing helpers of CorvaGenUtil: the per-user temporary folder, process and operating-system
 * queries, the platform UUID, a repeating timer and the USB lookup. Bundle identifiers are read
 * through platform::Bundle. DefaultTempDirectory creates its folder and then checks it through the
 * private-folder functions, and TempUniqueFile builds on it on every call. The timer keeps its
 * schedule and start time in shared pointers captured by its lambdas, so that state lives as long
 * as the timer's connections.
 */
#include "app/CorvaGenUtil.h"

#include "app/RepeatingSchedule.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/PrivateFolder.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/UsbHost.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace corvane::app {

namespace {

std::optional<std::string> BundleIdentifier(const std::filesystem::path& bundle)
{
    return platform::Bundle(bundle).InfoString("CFBundleIdentifier");
}

// Gives an empty string when the file cannot be opened, so callers test isEmpty rather than an
// error.
QString ReadTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A value of an os-release file, without its quotes.
QString OsReleaseValue(const QString& contents, const QString& name)
{
    // MultilineOption makes ^ and $ match at each line, so NAME does not match inside PRETTY_NAME,
    // and VERSION="22.04 LTS" yields 22.04 LTS once the quotes are stripped.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(name), QRegularExpression::MultilineOption);
    QString value = line.match(contents).captured(1).trimmed();
    // Quotes are removed only when the same kind of quote opens and closes the value.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // Escaped double quotes inside the value are turned back into plain ones.
    return value.replace(QLatin1String("\\\""), QLatin1String("\""));
}

} // namespace

QString CorvaGenUtil::DefaultTempDirectory()
{
    // The user's runtime folder is private already; the shared temporary
    // folder gets a folder per user, which is used only when it is the
    // user's own and no one else may write to it.
    const std::string name = platform::Bundle::Main().InfoString("CFBundleIdentifier").value_or("corva-fwupdate");
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored, as an unset one is.
    if (runtime && std::filesystem::path(runtime).is_absolute())
        folder = std::filesystem::path(runtime) / name;
    else
        folder = std::filesystem::path(QDir::tempPath().toStdString()) / (name + "-" + std::to_string(geteuid()));
    // Creation errors are not reported; the check below finds out whether the folder can be used.
    platform::CreatePrivateDirectories(folder);
    // The check runs after creation, so an existing symbolic link or another user's folder at this
    // path is rejected; the descriptor is dropped and only the yes or no is used.
    if (!platform::OpenPrivateFolder(folder, geteuid())) {
        platform::ReportDiagnostic(platform::DiagnosticLevel::Warning,
                                   "No temporary folder: " + folder.string() +
                                       " is not a folder of this user's that only this user may write to.");
        return {};
    }
    return QString::fromStdString(folder.string());
}

QString CorvaGenUtil::TempUniqueFile()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count();
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString directory = DefaultTempDirectory();
    if (directory.isEmpty())
        return {};
    // The name is the upper-case UUID, a dash and the seconds since the epoch printed with six
    // decimals.
    return QStringLiteral("%1/%2-%3").arg(directory, unique, QString::asprintf("%f", seconds));
}

QVariantMap CorvaGenUtil::DefaultLaunchAgentPropertyList()
{
    // A fixed map; nothing is read from disk.
    return QVariantMap{
        {QStringLiteral("KeepAlive"), false},
        {QStringLiteral("Label"), QStringLiteral("com.corvane.vc.VCHubService")},
        {QStringLiteral("ProgramArguments"), QVariantList{QStringLiteral("/Library/Corvane/VCHubService.app")}},
        {QStringLiteral("RunAtLoad"), true},
    };
}

bool CorvaGenUtil::IsAppRunning(const QString& bundlePath)
{
    if (bundlePath.isEmpty())
        return false;
    const auto identifier = BundleIdentifier(bundlePath.toStdString());
    if (!identifier)
        return false;
    std::error_code error;
    // If /proc cannot be opened, the error code is set, the loop does not run and the result is
    // false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Only entries made entirely of digits are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        // A process whose exe link cannot be read is skipped rather than ending the search.
        const auto program = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
        if (unreadable)
            continue;
        // A program at /usr/bin/tool is looked up in the bundle /usr/share/tool.
        const auto bundle = program.parent_path().parent_path() / "share" / program.filename();
        // identifier is known to hold a value here, so a process whose bundle has no identifier
        // never matches.
        if (BundleIdentifier(bundle) == identifier)
            return true;
    }
    return false;
}

QString CorvaGenUtil::GetOperatingSystemInfo()
{
    QString contents = ReadTrimmed(QStringLiteral("/etc/os-release"));
    if (contents.isEmpty())
        contents = ReadTrimmed(QStringLiteral("/usr/lib/os-release"));
    const QString name = OsReleaseValue(contents, QStringLiteral("NAME"));
    QString version = OsReleaseValue(contents, QStringLiteral("VERSION"));
    if (version.isEmpty())
        version = OsReleaseValue(contents, QStringLiteral("VERSION_ID"));
    // Without a NAME the result is "Linux " followed by the kernel version.
    if (name.isEmpty())
        return QStringLiteral("Linux %1").arg(QSysInfo::kernelVersion());
    return version.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, version);
}

QString CorvaGenUtil::GetPlatformUUID()
{
    // Text that does not parse gives a null QUuid, so an unreadable product_uuid falls through to
    // the machine id.
    const QUuid product(ReadTrimmed(QStringLiteral("/sys/class/dmi/id/product_uuid")));
    if (!product.isNull())
        return product.toString(QUuid::WithoutBraces).toUpper();
    const QString machineId = ReadTrimmed(QStringLiteral("/etc/machine-id"));
    // The machine id must be exactly 32 hex digits, which are split 8-4-4-4-12 into UUID form.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex32.match(machineId).hasMatch())
        return {};
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(machineId.mid(0, 8), machineId.mid(8, 4), machineId.mid(12, 4), machineId.mid(16, 4), machineId.mid(20))
        .toUpper();
}

QTimer* CorvaGenUtil::CreateDispatchTimerWithInterval(double intervalSeconds, double leewaySeconds, QThread* queue,
                                                      std::function<void()> block)
{
    if (!queue || !block)
        return nullptr;
    // A single-shot timer set again after each firing, for the time left to
    // the next one: Qt counts whole milliseconds, the interval need not.
    auto* timer = new QTimer;
    // Each firing re-arms the single-shot timer, passing the time elapsed since the first firing
    // to NextDelay for the wait to the next one.
    timer->setSingleShot(true);
    // Any positive leeway chooses a coarse timer.
    timer->setTimerType(leewaySeconds > 0 ? Qt::CoarseTimer : Qt::PreciseTimer);
    // The timer has no parent, which moveToThread requires; once moved, its firings run in that
    // thread's event loop.
    timer->moveToThread(queue);
    const auto schedule = std::make_shared<RepeatingSchedule>(intervalSeconds);
    // start is set inside the first queued call, before next reads it.
    const auto start = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto next = [timer, schedule, start] {
        timer->start(schedule->NextDelay(std::chrono::steady_clock::now() - *start));
    };
    // With the timer as context object, the block runs on the timer's thread.
    QObject::connect(timer, &QTimer::timeout, timer, [block, next] {
        block();
        next();
    });
    // The first firing is now; the timer is started on its own thread.
    QMetaObject::invokeMethod(
        timer,
        [block, next, start] {
            *start = std::chrono::steady_clock::now();
            block();
            next();
        },
        Qt::QueuedConnection);
    // The caller owns the timer and must delete it through deleteLater on its thread.
    return timer;
}

std::vector<std::unique_ptr<platform::usb::IUsbService>> CorvaGenUtil::ConnectedUSBDevicesWithVendorID(
    unsigned short vendorId, unsigned short productId)
{
    // Any std::exception from Host or Match turns into an empty list.
    try {
        return platform::usb::Host()->Match({vendorId, productId, {}});
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace corvane::app
