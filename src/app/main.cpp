#include "Frontends/common/JsonRun.h"
#include "Frontends/common/WindowFace.h"
#include "Frontends/common/cliwrapper.h"
#include "app/CommandLineInfoEx.h"
#include "app/CommandLineLogFile.h"
#include "app/UsbBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/signals/StopSignals.h"
#include "platform/usb/CameraLock.h"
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

    // Read once: a dictionary that cannot be read is reported once.
    const auto info = platform::Bundle::Main().Info();
    const std::string version = (info ? info->String("CFBundleShortVersionString") : std::nullopt).value_or("0.0");
    const std::string build = (info ? info->String("CFBundleVersion") : std::nullopt).value_or("0");

    app::CreatePrivateDirectories(app::CommandLineLogDirectory());

    // A command line that does not parse leaves no options, and the window
    // face starts.
    CCommandLineInfoEx options;
    options.ParseParam(argc, argv);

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

    const bool silentUpdate = options.GetOption("silentupdate");
    const bool force = options.GetOption("force");
    const bool versionInfo = options.GetOption("versioninfo");
    const bool json = options.GetOption("json");

    // Before any thread starts, so that no thread takes them with their
    // default action, which would end the process in the middle of a write.
    platform::BlockStopSignals();
    const UsbHostScope usbHost;

    if (!silentUpdate && !versionInfo) {
        if (!frontend::HasUsableDisplay()) {
            std::cerr << "No display is available for the window. Use --silentupdate to update the camera, or "
                         "--versioninfo to list its firmware versions, from the console.\n";
            return 1;
        }
        return frontend::CorvaApplicationMain(argc, argv);
    }

    // Before anything is written, so that standard output holds the document alone.
    std::optional<fwupdate::clifrontend::JsonRun> document;
    if (json)
        document.emplace(version, build, versionInfo, force);

    auto wrapper =
        std::make_unique<fwupdate::clifrontend::cliwrapper>(app::CommandLineLogFile(), version, build, force);
    const auto end = [&document, &wrapper](int status) { return document ? document->End(*wrapper, status) : status; };
    // Goes before the wrapper, so that no signal reaches a wrapper going away.
    const platform::StopSignalWatcher signals([&wrapper](int signal) { wrapper->Interrupt(signal); });
    if (!wrapper->Initialize()) {
        // This line and the one after a failed update keep their spelling:
        // fleet scripts and support staff search logs for them.
        wrapper->Log("Error while intializing update controller");
        return end(1);
    }
    wrapper->InitializeTasks();
    if (document)
        document->SurveyCameras();
    // The camera is another updater's: it was not touched, and the run must
    // not go on as if no camera were there.
    if (platform::usb::CameraHeldElsewhere()) {
        wrapper->Log("ERROR: Unable to use the camera: another updater is using it.");
        return end(1);
    }
    if (versionInfo)
        return end(0);
    const int status = wrapper->PerformUpdate();
    if (status == 1)
        wrapper->Log("Error occured during update.");
    return end(status);
}
