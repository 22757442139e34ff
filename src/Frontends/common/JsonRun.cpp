#include "Frontends/common/JsonRun.h"

#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/Models/LocalizedString.h"

#include <QLocale>

#include <utility>

namespace corvane::fwupdate::clifrontend {

JsonRun::JsonRun(std::string version, std::string build, bool listingOnly, bool force)
{
    report_.version = std::move(version);
    report_.build = std::move(build);
    report_.listingOnly = listingOnly;
    report_.force = force;
}

void JsonRun::SurveyCameras()
{
    cameras_ = clifrontend::SurveyCameras();
}

int JsonRun::End(const cliwrapper& wrapper, int status)
{
    if (!cameras_)
        SurveyCameras();
    report_.cameras = *cameras_;
    report_.tasks = wrapper.GetListing();
    report_.exitStatus = status;
    report_.errorCode = wrapper.GetErrorCode();
    report_.errorDescription = EnglishErrorDescription(report_.errorCode);
    report_.logFile = wrapper.GetLogFilePath();
    output_.Write(JsonReportText(report_));
    return status;
}

std::optional<std::string> EnglishErrorDescription(int code)
{
    // Fleet tools match on these texts whatever the host's language.
    frontend::LoadTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    std::string description;
    if (!frontend::GetErrorCodeDescription(code, description))
        return std::nullopt;
    return description;
}

} // namespace corvane::fwupdate::clifrontend
