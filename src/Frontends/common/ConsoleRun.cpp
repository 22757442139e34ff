#include "Frontends/common/ConsoleRun.h"

#include "Frontends/common/AllCamerasRun.h"
#include "Frontends/common/CameraChoice.h"
#include "Frontends/common/CameraRun.h"
#include "Frontends/common/ConsoleOutput.h"
#include "Frontends/common/JsonRun.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/UpdateRecord.h"
#include "Frontends/common/cliwrapper.h"
#include "app/CommandLineLogFile.h"
#include "platform/signals/StopSignals.h"
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"

#include <memory>
#include <optional>

namespace corvane::fwupdate::clifrontend {

int RunConsole(const ConsoleRunOptions& options)
{
    if (options.allCameras)
        return RunAllCameras(options);
    // Before anything is written, so that standard output holds the document alone.
    std::optional<JsonRun> document;
    if (options.json)
        document.emplace(options.version, options.build, options.listingOnly, options.force,
                         options.streams.outputOpen);
    SetConsoleStreams(options.streams, options.json);

    auto wrapper =
        std::make_unique<cliwrapper>(app::CommandLineLogFile(), options.version, options.build, options.force);
    // An update is kept in the journal and the machine's history; a listing
    // changes nothing worth keeping.
    if (!options.listingOnly)
        wrapper->AlsoLogToJournal();
    std::optional<std::vector<CameraFound>> cameras;
    const auto end = [&](std::optional<RunReason> stoppedBy = std::nullopt) {
        const RunFacts facts = FactsOf(*wrapper, options.listingOnly, stoppedBy);
        const RunOutcome outcome = DecideOutcome(facts);
        if (!options.listingOnly) {
            if (!cameras)
                cameras = SurveyCameras();
            RecordUpdate({"console", options.version, cameras->empty() ? std::nullopt : std::optional(cameras->front()),
                          facts.tasks, outcome});
        }
        return document ? document->End(*wrapper, outcome) : outcome.exitStatus;
    };
    // Goes before the wrapper, so that no signal reaches a wrapper going away.
    const platform::StopSignalWatcher signals([&wrapper](int signal) { wrapper->Interrupt(signal); });
    if (!wrapper->Initialize()) {
        wrapper->Log("Error while intializing update controller");
        return end(RunReason::SetupFailed);
    }
    // Cameras asked for that cannot be had are no machine without cameras.
    if (const auto failure = platform::usb::Host()->SetupFailure()) {
        wrapper->Log("ERROR: " + *failure);
        return end(RunReason::SetupFailed);
    }
    // With --camera the run sees the chosen camera alone, wherever it asks.
    std::shared_ptr<platform::usb::PlaceHost> place;
    std::optional<platform::usb::ScopedHost> placeScope;
    if (options.camera) {
        const CameraChoice choice = ChooseNamedCamera(*options.camera);
        if (!choice.camera) {
            wrapper->Log("ERROR: " + choice.problem);
            if (document)
                document->SurveyCameras();
            return end(RunReason::UnknownCamera);
        }
        place = std::make_shared<platform::usb::PlaceHost>(platform::usb::Host(), choice.camera->locationId);
        placeScope.emplace(place);
        wrapper->Log("Camera " + CameraPlaceText(*choice.camera) + " chosen.");
    }
    // Before the camera restarts, while its names can be read.
    const auto survey = [&] {
        if (document)
            document->SurveyCameras();
        if (!options.listingOnly)
            cameras = SurveyCameras();
    };
    survey();
    return end(UseCamera(*wrapper, options.listingOnly, place.get(), survey));
}

} // namespace corvane::fwupdate::clifrontend
