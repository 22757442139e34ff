#include "Frontends/common/CameraChoice.h"
#include "Frontends/common/ConsoleRun.h"
#include "Frontends/common/ConsoleUsageError.h"
#include "Frontends/common/HistoryOutput.h"
#include "Frontends/common/StartingWindowSignals.h"
#include "Frontends/common/WindowFace.h"
#include "app/CommandLineInfoEx.h"
#include "app/CommandLineLogFile.h"
#include "app/RunHistory.h"
#include "app/UsbBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/StandardStreams.h"
#include "platform/memory/LargeBlocks.h"
#include "platform/signals/StopSignals.h"
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

// The process's USB host from the start of the run to the end of main. It is
// made before anything waits, because an emulated camera in accelerated time
// sets the pace of the clock; and it goes before the statics of the process,
// because its event thread reads the clock until it is stopped.
class UsbHostScope {
public:
    UsbHostScope() { corvane::platform::usb::SetHost(corvane::app::CreateUsbHost()); }
    ~UsbHostScope() { corvane::platform::usb::SetHost(nullptr); }
    UsbHostScope(const UsbHostScope&) = delete;
    UsbHostScope& operator=(const UsbHostScope&) = delete;
};

} // namespace

int main(int argc, char* argv[])
{
    using namespace corvane;

    platform::ReturnLargeBlocksWhenFreed();
    const platform::StandardStreams streams = platform::SecureStandardStreams();
    // Read once: a dictionary that cannot be read is reported once.
    const auto info = platform::Bundle::Main().Info();
    const std::string version = (info ? info->String("CFBundleShortVersionString") : std::nullopt).value_or("0.0");
    const std::string build = (info ? info->String("CFBundleVersion") : std::nullopt).value_or("0");

    app::CreatePrivateDirectories(app::CommandLineLogDirectory());

    fwupdate::clifrontend::ConsoleRunOptions run;
    run.version = version;
    run.build = build;
    run.streams = streams;

    CCommandLineInfoEx options;
    if (!options.ParseParam(argc, argv)) {
        run.json = options.AsksForJson();
        if (options.NamesConsoleOption())
            return fwupdate::clifrontend::ReportUsageError(options.ParseError(), CCommandLineInfoEx::Syntax(), run);
        // A person's command line that does not parse leaves no options: the
        // syntax summary, then the window.
        std::cout << CCommandLineInfoEx::Syntax();
    }

    std::string usage;
    if (options.GetOption("help", usage)) {
        // Fleet jobs and servers have no display to show an alert on, and
        // one drawn off screen nobody could dismiss.
        if (frontend::HasVisibleDisplay())
            frontend::ShowUsageAlert(argc, argv, usage);
        else
            std::cout << usage << std::endl;
        return 0;
    }

    if (options.GetOption("version")) {
        std::cout << "corva-fwupdate " << version << std::endl;
        return std::cout ? 0 : 1;
    }

    const bool silentUpdate = options.GetOption("silentupdate");
    const bool versionInfo = options.GetOption("versioninfo");
    run.json = options.GetOption("json");
    if (options.GetOption("history")) {
        if (silentUpdate || versionInfo)
            return fwupdate::clifrontend::ReportUsageError("--history is given alone, or with --json",
                                                           CCommandLineInfoEx::Syntax(), run);
        return fwupdate::clifrontend::PrintHistory(app::HistoryDirectory(), run);
    }
    std::string camera;
    const bool cameraChosen = options.GetOption("camera", camera);
    const bool allCameras = options.GetOption("all-cameras");
    if (cameraChosen && allCameras)
        return fwupdate::clifrontend::ReportUsageError("--camera and --all-cameras cannot be given together",
                                                       CCommandLineInfoEx::Syntax(), run);
    if (allCameras && !silentUpdate && !versionInfo) {
        std::cerr << "--all-cameras works with --versioninfo or --silentupdate; the window updates one camera.\n";
        return 1;
    }

    // Before any thread starts, so that no thread takes them with their
    // default action, which would end the process in the middle of a write.
    platform::BlockStopSignals();

    if (!silentUpdate && !versionInfo) {
        {
            const frontend::StartingWindowSignals starting;
            if (!frontend::HasUsableDisplay()) {
                std::cerr << "No display is available for the window. Use --silentupdate to update the camera, or "
                             "--versioninfo to list its firmware versions, from the console.\n";
                return 1;
            }
        }
        // Once the display has answered: an emulated camera's host takes its
        // lock when it is made, and a display that never answers must not
        // keep another updater off the camera.
        const UsbHostScope usbHost;
        // The window on the chosen camera sees it alone, as if no other
        // were attached; one plugged in again at its place comes back.
        std::optional<platform::usb::ScopedHost> chosenCamera;
        if (cameraChosen) {
            const auto choice = fwupdate::clifrontend::ChooseNamedCamera(camera);
            if (!choice.camera) {
                std::cerr << choice.problem << "\n";
                return 1;
            }
            chosenCamera.emplace(
                std::make_shared<platform::usb::PlaceHost>(platform::usb::Host(), choice.camera->locationId));
        }
        return frontend::CorvaApplicationMain(argc, argv);
    }

    const UsbHostScope usbHost;
    run.listingOnly = versionInfo;
    // A listing is the same with or without it: only an update is forced.
    run.force = options.GetOption("force") && !versionInfo;
    if (cameraChosen)
        run.camera = camera;
    run.allCameras = allCameras;
    return fwupdate::clifrontend::RunConsole(run);
}
