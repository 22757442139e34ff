#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "platform/usb/IUsbHost.h"

#include <functional>
#include <memory>
#include <vector>

class QThread;
class QTimer;

namespace corvane::app {

// Stateless helpers shared by the window front ends: version strings, the
// exit-code string, version keys, vendor and product id texts, JSON, locale
// and resources, temporary paths, timers and queries about the host. Empty or
// null input never raises; it gives the "empty" result each operation names.
class CorvaGenUtil {
public:
    static CorvaGenUtil& SharedInstance();

    // Version strings: up to three dot-separated numbers (major.minor.build),
    // each read leniently (leading digits, 0 when there are none).
    // False for an empty string; otherwise stores the components present
    // through the pointers given and leaves the others untouched.
    static bool ConvertVersionString(const QString& version, int* major, int* minor, int* build);
    // -1, 0 or 1 as a is older than, the same as or newer than b; an empty a
    // is older than anything, an empty b older than any non-empty a.
    static int CompareVersionString(const QString& a, const QString& b);
    // 8 stays 8, 2.1 becomes 2.10, 8.5.778 becomes 8.50.778.
    static QString PadVersionForLu(const QString& version);

    // "%" + pretty-printed {"exitCode": code} + "%", which a reader finds
    // inside other console output.
    static QString GenerateExitCodeString(int exitCode);
    static bool ReadExitCodeFromString(const QString& text, int* exitCode);

    // Vendor and product ids as hexadecimal text.
    static bool ConvertHexString(const QString& text, unsigned int* value);
    static QString StripVidPidPrefix(const QString& text);
    // "<VIDEO PID>_<AUDIO PID>", empty unless both are given.
    static QString CombineVideoPid(const QString& videoPid, const QString& audioPid);
    static bool IsCorvaDevice(const QString& vendorId);

    // Version keys: the product key followed by "_ca_<video>", "_mu_<mcu2>",
    // "_ad_<audio>", "_cd_<codec>" for each version given.
    static QString GenerateVersionKeyFromCombinedPid(const QString& combinedPid, const QString& videoVersion,
                                                     const QString& mcu2Version, const QString& audioVersion,
                                                     const QString& codecVersion);
    static QString GenerateVersionKeyFromVideoPid(const QString& videoPid, const QString& audioPid,
                                                  const QString& videoVersion, const QString& mcu2Version,
                                                  const QString& audioVersion, const QString& codecVersion);
    static QString GenerateVersionKeyFromVideoVersion(const QString& videoVersion, const QString& audioVersion,
                                                      const QString& codecVersion);
    // Whether a product still runs a component older than its product's
    // minimum version.
    static bool IsCorvaFirmwareVersionOneDotOne(const QString& combinedPid, const QString& videoFirmware,
                                                const QString& audioFirmware, const QString& codecFirmware);

    // JSON: a map or list to pretty-printed text and back. On failure the
    // result is null and *error, when given, is set to the failure's text.
    static QString JsonizeObject(const QVariant& object, QString* error = nullptr);
    static QVariant DejsonizeString(const QString& text, QString* error = nullptr);
    // Whether `string` contains `part`; false when either is null or `part`
    // is empty. Without case sensitivity both are lower-cased in the current
    // locale first.
    static bool DoesString(const QString& string, const QString& part, bool caseSensitive);
    static QString CurrentDateString(const QString& format);

    // Locale and resources of the main bundle.
    static QString GetCurrentLanguageCode();
    static bool IsJapaneseLocale();
    static QString GetCurrentLocale();
    static QString GetCurrentTimeZone();
    // The localised resource for the current language ("ja" for Japanese),
    // else for English; null when neither exists.
    static QString GetPathForResources(const QString& name, const QString& type, const QString& directory);
    static QString GetBundleVersion();
    static QVariantMap GetPropertyListDictionary(const QString& path);
    static QVariant GetValueForKey(const QString& key, const QString& path);

    // Paths and processes. The temporary folder is private to the user:
    // "<bundle id>" in $XDG_RUNTIME_DIR, or "<bundle id>-<uid>" in the
    // system's temporary folder, made with mode 0700; null (with a warning)
    // when what is there is not the user's own folder that only the user may
    // write to, such as a planted symbolic link.
    static QString DefaultTempDirectory();
    // A unique path inside it; null without it.
    static QString TempUniqueFile();
    static QVariantMap DefaultLaunchAgentPropertyList();
    // Whether a running program has the identifier of the bundle at the path.
    // A program's bundle is share/<program name> beside its bin/ folder.
    static bool IsAppRunning(const QString& bundlePath);
    // The Linux distribution's name and version.
    static QString GetOperatingSystemInfo();
    // The firmware's product UUID when readable, else the machine id as a
    // UUID; null when there is neither.
    static QString GetPlatformUUID();
    // The attached USB devices with these ids; empty when the lookup fails.
    static std::vector<std::unique_ptr<platform::usb::IUsbService>> ConnectedUSBDevicesWithVendorID(
        unsigned short vendorId, unsigned short productId);

    // A repeating timer on the thread's event loop that runs the block at
    // once and then every interval (see RepeatingSchedule: its rate kept
    // below the millisecond, never more often than every millisecond); a
    // leeway of zero asks for precise timing.
    // Null without a thread. The caller cancels it with deleteLater().
    static QTimer* CreateDispatchTimerWithInterval(double intervalSeconds, double leewaySeconds, QThread* queue,
                                                   std::function<void()> block);

private:
    CorvaGenUtil() = default;
};

} // namespace corvane::app
