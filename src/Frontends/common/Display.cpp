#include "Frontends/common/WindowFace.h"

#include "platform/processes/BoundedCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::frontend {

namespace {

const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// How long a display has to answer the first request. One that takes the
// connection and stays silent (a dead forwarding, a frozen server) would
// keep the toolkit, and so the window's start, waiting for good.
constexpr auto kDisplayAnswerBound = std::chrono::seconds(5);

// Whether the X server sends its setup reply to a new connection.
bool XServerSetUp(const char* display)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display, &screen);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Whether the compositor of WAYLAND_DISPLAY answers a first round trip.
bool CompositorRoundTrip()
{
    // The library's complaints say nothing the message would not.
    wl_log_set_handler_client([](const char*, va_list) {});
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    const bool answers = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answers;
}

// The toolkit aborts the process when the display it is given does not
// answer, and waits for good for one that stays silent, so the display is
// tried first, with the same library and a bound.
bool XServerAnswers()
{
    const char* display = Variable("DISPLAY");
    return display &&
           platform::CheckWithin(kDisplayAnswerBound, [display] { return XServerSetUp(display); }).value_or(false);
}

bool WaylandAnswers()
{
    // A socket handed over by whoever started the program, which a trial
    // connection would use up.
    if (Variable("WAYLAND_SOCKET"))
        return true;
    return Variable("WAYLAND_DISPLAY") &&
           platform::CheckWithin(kDisplayAnswerBound, CompositorRoundTrip).value_or(false);
}

// The folders the toolkit looks for platform plug-ins in, as the window's
// application will see them: a qt.conf beside the program counts only once
// an application exists.
QStringList PlatformPluginFolders()
{
    std::unique_ptr<QCoreApplication> probe;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "corva-fwupdate";
        static char* argv[] = {name, nullptr};
        probe = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList folders;
    if (const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !direct.isEmpty())
        folders << direct;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    return folders;
}

// Without a plug-in for the platform the toolkit aborts the process, so one
// that names the platform among its keys must be there and load.
bool ToolkitHasPlatform(std::string_view name)
{
    const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (const QString& folder : PlatformPluginFolders()) {
        for (const QString& file : QDir(folder).entryList(QDir::Files)) {
            QPluginLoader plugin(folder + QLatin1Char('/') + file);
            const QJsonArray keys =
                plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const auto& pluginKey : keys) {
                if (pluginKey.toString().compare(key, Qt::CaseInsensitive) == 0 && plugin.load())
                    return true;
            }
        }
    }
    return false;
}

bool XcbUsable()
{
    return XServerAnswers() && ToolkitHasPlatform("xcb");
}

bool WaylandUsable(std::string_view name)
{
    return WaylandAnswers() && ToolkitHasPlatform(name);
}

// The platforms QT_QPA_PLATFORM names, in the order the toolkit tries them
// ("wayland;xcb"), without their options ("xcb:nomitshm").
std::vector<std::string> ChosenPlatforms()
{
    std::vector<std::string> names;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    std::string_view rest = chosen ? chosen : "";
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

bool PlatformUsable(const std::string& name)
{
    if (name == "xcb")
        return XcbUsable();
    if (name.starts_with("wayland"))
        return WaylandUsable(name);
    return true;
}

} // namespace

bool HasUsableDisplay()
{
    const std::vector<std::string> chosen = ChosenPlatforms();
    if (!chosen.empty())
        return std::any_of(chosen.begin(), chosen.end(), PlatformUsable);
    const bool wayland = WaylandUsable("wayland");
    const bool x = XcbUsable();
    // The toolkit's own choice might be the one that cannot be used.
    if (wayland != x)
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb");
    return wayland || x;
}

bool HasVisibleDisplay()
{
    const std::vector<std::string> chosen = ChosenPlatforms();
    const std::string first = chosen.empty() ? std::string() : chosen.front();
    return first != "offscreen" && first != "minimal" && HasUsableDisplay();
}

} // namespace corvane::frontend
