#include "Frontends/common/ConsoleRun.h"

#include "Frontends/common/ConsoleOutput.h"
#include "Frontends/common/JsonRun.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/UpdateRecord.h"
#include "Frontends/common/cliwrapper.h"
#include "app/CommandLineLogFile.h"
#include "platform/signals/StopSignals.h"
#include "platform/usb/CameraLock.h"
#include "platform/usb/UsbHost.h"

#include <memory>
#include <optional>

namespace corvane::fwupdate::clifrontend {

int RunConsole(const ConsoleRunOptions& options)
{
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
    RunFacts facts;
    facts.listingOnly = options.listingOnly;
    const auto end = [&](std::optional<RunReason> stoppedBy = std::nullopt) {
        facts.stoppedBy = stoppedBy;
        facts.tasks = wrapper->GetListing();
        facts.update = wrapper->GetUpdateEnd();
        facts.errorCode = wrapper->GetErrorCode();
        facts.consoleFailed = ConsoleWriteFailed();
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
        // This line and the one after a failed update keep their spelling:
        // fleet scripts and support staff search logs for them.
        wrapper->Log("Error while intializing update controller");
        return end(RunReason::SetupFailed);
    }
    // Cameras asked for that cannot be had are no machine without cameras.
    if (const auto failure = platform::usb::Host()->SetupFailure()) {
        wrapper->Log("ERROR: " + *failure);
        return end(RunReason::SetupFailed);
    }
    if (document)
        document->SurveyCameras();
    wrapper->InitializeTasks();
    // The camera is another updater's, or its lock cannot be taken: it was
    // not touched, and the run must not go on as if no camera were there.
    if (platform::usb::CameraHeldElsewhere()) {
        wrapper->Log("ERROR: Unable to use the camera: another updater is using it.");
        return end(RunReason::AnotherUpdater);
    }
    if (const auto failure = platform::usb::CameraLockFailure()) {
        wrapper->Log("ERROR: Unable to use the camera: " + *failure + ".");
        return end(RunReason::CameraLockUnusable);
    }
    if (document)
        document->SurveyCameras();
    wrapper->ReportListing(options.listingOnly);
    if (options.listingOnly)
        return end();
    // Before the camera restarts, while its names can be read.
    cameras = SurveyCameras();
    if (wrapper->PerformUpdate() == 1)
        wrapper->Log("Error occured during update.");
    return end();
}

} // namespace corvane::fwupdate::clifrontend
