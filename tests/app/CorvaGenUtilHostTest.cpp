/*
 * Tests CorvaGenUtil's host-facing helpers against real or temporary system state. These cover
 * bundle resources and the version read from a folder named by CORVA_BUNDLE_DIR, locale names,
 * per-user temporary folders and property list parsing. They also cover detecting a running
 * program, the operating system name, the platform UUID, a repeating timer on a worker thread, and
 * USB device listing through an emulated host. BundleTest builds a minimal bundle in a temporary
 * folder and points the environment at it, and its destructor restores the default locale so cases
 * do not depend on each other.
 */
#include "app/CorvaGenUtil.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "emulation/EmulatedUsbHost.h"
#include "platform/usb/UsbHost.h"
#include "product/UsbIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

using corvane::app::CorvaGenUtil;
using corvane::test::TempDir;

namespace {

// Converts a path to QString for comparison with the Qt results.
QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Builds a minimal Info.plist with the given bundle identifier and the short version 4.5.6.
std::string InfoPlist(const std::string& identifier)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
           identifier + R"(</string><key>CFBundleShortVersionString</key><string>4.5.6</string></dict></plist>)";
}

// A bundle of its own for the test, with localised resources.
class BundleTest : public ::testing::Test {
protected:
    BundleTest()
    {
        // English and Japanese licence texts sit at the top level and German and English notes
        // under the notes subfolder, so each language meets a different fallback.
        bundle_.Write("Info.plist", InfoPlist("com.corvane.test.bundle"));
        bundle_.Write("Resources/en.lproj/License.txt", "en");
        bundle_.Write("Resources/ja.lproj/License.txt", "ja");
        bundle_.Write("Resources/notes/de.lproj/Notes.txt", "de");
        bundle_.Write("Resources/notes/en.lproj/Notes.txt", "en");
        env_.Set("CORVA_BUNDLE_DIR", bundle_.Path().string());
    }
    // Restores the system locale so a locale set by one case does not leak into later tests.
    ~BundleTest() override { QLocale::setDefault(QLocale::system()); }

    // bundle_ is declared before env_, so env_ is destroyed first while the folder still exists.
    TempDir bundle_;
    corvane::test::ScopedEnv env_;
};

TEST_F(BundleTest, ResourcesAreLookedUpForTheLanguageThenEnglish)
{
    struct Case {
        const char* locale;
        QString name, type, directory;
        std::string expected;
    };
    // Japanese finds its own licence but no Japanese notes, German the reverse, and French has
    // neither and falls back to English both times.
    const Case cases[] = {
        {"ja_JP", "License", "txt", "", "Resources/ja.lproj/License.txt"},
        {"de_DE", "License", "txt", "", "Resources/en.lproj/License.txt"},
        {"de_DE", "Notes", "txt", "notes", "Resources/notes/de.lproj/Notes.txt"},
        {"fr_FR", "Notes", "txt", "notes", "Resources/notes/en.lproj/Notes.txt"},
        {"ja_JP", "Notes", "txt", "notes", "Resources/notes/en.lproj/Notes.txt"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(CorvaGenUtil::GetPathForResources(c.name, c.type, c.directory), Q(bundle_ / c.expected))
            << c.locale << " " << c.name.toStdString();
    }
    // A resource present in no language gives a null string, not an empty path.
    EXPECT_TRUE(CorvaGenUtil::GetPathForResources("Missing", "txt", "").isNull());
}

TEST_F(BundleTest, LanguageCodeComesFromThePreferredLanguage)
{
    QLocale::setDefault(QLocale("ja_JP"));
    EXPECT_EQ(CorvaGenUtil::GetCurrentLanguageCode(), "ja");
    EXPECT_TRUE(CorvaGenUtil::IsJapaneseLocale());
    // The locale name is given in English even while the default locale is Japanese.
    EXPECT_EQ(CorvaGenUtil::GetCurrentLocale(), "Japanese (Japan)");

    QLocale::setDefault(QLocale("en_US"));
    EXPECT_EQ(CorvaGenUtil::GetCurrentLanguageCode(), "en");
    EXPECT_FALSE(CorvaGenUtil::IsJapaneseLocale());
    EXPECT_EQ(CorvaGenUtil::GetCurrentLocale(), "English (United States)");
    EXPECT_FALSE(CorvaGenUtil::GetCurrentTimeZone().isEmpty());
}

TEST_F(BundleTest, TempPathsArePrivateToTheUser)
{
    // The version is the CFBundleShortVersionString of the test bundle.
    EXPECT_EQ(CorvaGenUtil::GetBundleVersion(), "4.5.6");
    TempDir runtime;
    TempDir shared;
    env_.Set("TMPDIR", shared.Path().string());

    env_.Set("XDG_RUNTIME_DIR", runtime.Path().string());
    // With XDG_RUNTIME_DIR set, the folder is that runtime folder plus the bundle identifier.
    EXPECT_EQ(CorvaGenUtil::DefaultTempDirectory(), Q(runtime / "com.corvane.test.bundle"));

    env_.Unset("XDG_RUNTIME_DIR");
    // Without it, the folder sits under TMPDIR, is named after the identifier and the effective
    // user id, and must be created with mode 0700.
    const auto folder = shared / ("com.corvane.test.bundle-" + std::to_string(geteuid()));
    const QString directory = CorvaGenUtil::DefaultTempDirectory();
    EXPECT_EQ(directory, Q(folder));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // Two calls must yield different names inside that folder, each an upper-case UUID followed by
    // a number, a dot and six digits.
    const QString first = CorvaGenUtil::TempUniqueFile();
    const QString second = CorvaGenUtil::TempUniqueFile();
    EXPECT_NE(first, second);
    const QRegularExpression shape("^" + QRegularExpression::escape(directory) +
                                   "/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-\\d+\\.\\d{6}$");
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();

    // Planted by someone else before the user's first run: a symbolic link,
    // or a folder others may write to.
    std::filesystem::remove(folder);
    TempDir elsewhere;
    // A symbolic link at the per-user folder makes both calls return null and print a message
    // naming the folder to stderr.
    std::filesystem::create_directory_symlink(elsewhere.Path(), folder);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CorvaGenUtil::DefaultTempDirectory().isNull());
    EXPECT_TRUE(CorvaGenUtil::TempUniqueFile().isNull());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No temporary folder: " + folder.string()),
              std::string::npos);
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    // A real folder with mode 0777 is refused too; the captured stderr is read here only to end
    // the capture.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CorvaGenUtil::DefaultTempDirectory().isNull());
    testing::internal::GetCapturedStderr();
}

TEST(CorvaGenUtil, PropertyListValuesAreReadWithTheirTypes)
{
    TempDir dir;
    const auto path = dir.Write("values.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>velmora</key><string>1</string>
  <key>count</key><integer>42</integer>
  <key>enabled</key><true/>
  <key>ratio</key><real>0.5</real>
  <key>list</key><array><string>a</string><integer>2</integer></array>
  <key>nested</key><dict><key>Version</key><string>2.3</string></dict>
</dict></plist>)");

    // Each plist type maps to a QVariant type: string to QString, integer to a 64-bit integer,
    // true to bool, real to double, array to QVariantList and dict to QVariantMap.
    const QVariantMap values = CorvaGenUtil::GetPropertyListDictionary(Q(path));
    EXPECT_EQ(values.value("velmora"), QVariant("1"));
    EXPECT_EQ(values.value("count").toLongLong(), 42);
    EXPECT_EQ(values.value("enabled"), QVariant(true));
    EXPECT_EQ(values.value("ratio").toDouble(), 0.5);
    EXPECT_EQ(values.value("list").toList(), (QVariantList{"a", qint64{2}}));
    EXPECT_EQ(values.value("nested").toMap().value("Version"), QVariant("2.3"));

    EXPECT_EQ(CorvaGenUtil::GetValueForKey("velmora", Q(path)), QVariant("1"));
    // A missing key or an empty path gives an invalid QVariant, and an empty path, a missing file
    // or malformed text gives an empty map.
    EXPECT_FALSE(CorvaGenUtil::GetValueForKey("absent", Q(path)).isValid());
    EXPECT_FALSE(CorvaGenUtil::GetValueForKey("velmora", "").isValid());
    EXPECT_TRUE(CorvaGenUtil::GetPropertyListDictionary("").isEmpty());
    EXPECT_TRUE(CorvaGenUtil::GetPropertyListDictionary(Q(dir / "missing.plist")).isEmpty());
    EXPECT_TRUE(CorvaGenUtil::GetPropertyListDictionary(Q(dir.Write("bad.plist", "not a plist"))).isEmpty());
}

TEST(CorvaGenUtil, LaunchAgentPropertyListNamesTheHubService)
{
    const QVariantMap agent = CorvaGenUtil::DefaultLaunchAgentPropertyList();
    EXPECT_EQ(agent.value("KeepAlive"), QVariant(false));
    EXPECT_EQ(agent.value("Label"), QVariant("com.corvane.vc.VCHubService"));
    EXPECT_EQ(agent.value("ProgramArguments").toList(), QVariantList{"/Library/Corvane/VCHubService.app"});
    EXPECT_EQ(agent.value("RunAtLoad"), QVariant(true));
    // The dictionary holds exactly these four keys.
    EXPECT_EQ(agent.size(), 4);
}

TEST(CorvaGenUtil, AppIsRunningWhileAProgramOfItsBundleRuns)
{
    TempDir installation;
    const auto program = installation / "bin" / "corva-sleeper";
    std::filesystem::create_directories(program.parent_path());
    // A copy of sleep under bin serves as the bundle's program, with its Info.plist under share in
    // a folder of the same name.
    std::filesystem::copy_file("/bin/sleep", program);
    installation.Write("share/corva-sleeper/Info.plist", InfoPlist("com.corvane.test.sleeper"));
    installation.Write("other/Info.plist", InfoPlist("com.corvane.test.other"));
    const QString bundle = Q(installation / "share" / "corva-sleeper");

    // Before the child starts, after it stops, for another bundle and for an empty path, the
    // result is false.
    EXPECT_FALSE(CorvaGenUtil::IsAppRunning(bundle));
    corvane::test::ChildProcess sleeper({program.string(), "600"});
    EXPECT_TRUE(CorvaGenUtil::IsAppRunning(bundle));
    EXPECT_FALSE(CorvaGenUtil::IsAppRunning(Q(installation / "other")));
    EXPECT_FALSE(CorvaGenUtil::IsAppRunning(""));
    sleeper.Stop();
    EXPECT_FALSE(CorvaGenUtil::IsAppRunning(bundle));
}

TEST(CorvaGenUtil, OperatingSystemIsTheLinuxDistribution)
{
    std::ifstream release("/etc/os-release");
    std::string name;
    // Takes the last NAME= line of os-release and strips one pair of surrounding quotes.
    for (std::string line; std::getline(release, line);) {
        if (line.rfind("NAME=", 0) == 0)
            name = line.substr(5);
    }
    if (name.size() >= 2 && name.front() == '"')
        name = name.substr(1, name.size() - 2);

    const QString info = CorvaGenUtil::GetOperatingSystemInfo();
    EXPECT_FALSE(info.startsWith("Mac OS"));
    // The result must begin with that name followed by a space.
    EXPECT_TRUE(info.startsWith(QString::fromStdString(name) + " ")) << info.toStdString();
}

TEST(CorvaGenUtil, PlatformUuidIsAnUpperCaseUuid)
{
    const QString uuid = CorvaGenUtil::GetPlatformUUID();
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(uuid).hasMatch())
        << uuid.toStdString();
    // A second call gives the same value.
    EXPECT_EQ(CorvaGenUtil::GetPlatformUUID(), uuid);
}

TEST(CorvaGenUtil, DispatchTimerFiresAtOnceOnItsThreadAndRepeats)
{
    // QCoreApplication keeps references to argc and argv, so both must stay alive as long as the
    // application object.
    int argc = 1;
    char name[] = "corva_app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QThread queue;
    queue.start();

    std::promise<QThread*> firstFiring;
    std::atomic<int> firings = 0;
    // With an interval of 3600 seconds only the immediate first firing can happen during the test;
    // the promise is set on that firing only, since a second set_value would throw.
    QTimer* timer = CorvaGenUtil::CreateDispatchTimerWithInterval(3600, 0, &queue, [&] {
        if (firings++ == 0)
            firstFiring.set_value(QThread::currentThread());
    });
    ASSERT_NE(timer, nullptr);
    auto fired = firstFiring.get_future();
    // Waits up to 30 seconds and then checks that the callback ran on the given thread.
    ASSERT_EQ(fired.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(fired.get(), &queue);

    bool active = false;
    int interval = 0;
    // The timer lives on the worker thread, so its state is read there, and the blocking
    // connection waits until the values are filled in.
    QMetaObject::invokeMethod(
        timer,
        [&] {
            active = timer->isActive();
            interval = timer->interval();
        },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(active);
    // The remaining interval must be close to the full hour, showing the timer was set again after
    // firing.
    EXPECT_GE(interval, 3600 * 1000 - 1000) << "set for the next firing";
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(firings, 1);

    // The timer is deleted through the worker's event loop before that thread is stopped.
    timer->deleteLater();
    queue.quit();
    queue.wait();
    // A null thread gives no timer.
    EXPECT_EQ(CorvaGenUtil::CreateDispatchTimerWithInterval(1, 0, nullptr, [] {}), nullptr);
}

} // namespace

TEST(CorvaGenUtil, ConnectedUsbDevicesAreTheAttachedDevicesWithTheIds)
{
    using namespace corvane::platform::usb;
    using namespace corvane::product;
    // Builds a virtual camera with the given serial number on a single port.
    auto camera = [](const std::string& serial, std::uint8_t port) {
        corvane::emulation::CameraProfile profile;
        profile.serialNumber = serial;
        profile.ports = {port};
        return std::make_shared<corvane::emulation::VirtualCamera>(profile);
    };
    // Hands ScopedHost an emulated host with two cameras for the length of the test.
    ScopedHost scope(std::make_shared<corvane::emulation::EmulatedUsbHost>(
        std::vector<std::shared_ptr<corvane::emulation::VirtualCamera>>{camera("A", 1), camera("B", 2)}));

    const auto found = CorvaGenUtil::ConnectedUSBDevicesWithVendorID(kCorvaVendorId, kCameraProductId);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->Properties().vendorId, kCorvaVendorId);
    // The recovery product id matches neither camera, so the list is empty.
    EXPECT_TRUE(CorvaGenUtil::ConnectedUSBDevicesWithVendorID(kCorvaVendorId, kCameraRecoveryProductId).empty());
}
