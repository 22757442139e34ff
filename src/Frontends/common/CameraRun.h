#pragma once

#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/cliwrapper.h"
#include "platform/usb/PlaceHost.h"

#include <functional>
#include <optional>

namespace corvane::fwupdate::clifrontend {

// One camera's run once its wrapper is initialised: lists the tasks, stops
// when the camera's lock refused it, and updates it unless only listing.
// `place` is the camera's own host when the run chose one of several;
// `beforeUpdate` is called once the camera is known to be this run's.
// Returns why the run stopped before the update, if it did.
std::optional<RunReason> UseCamera(cliwrapper& wrapper, bool listingOnly, const platform::usb::PlaceHost* place,
                                   const std::function<void()>& beforeUpdate);

// What the wrapper's run came to, for its outcome.
RunFacts FactsOf(const cliwrapper& wrapper, bool listingOnly, std::optional<RunReason> stoppedBy);

} // namespace corvane::fwupdate::clifrontend
