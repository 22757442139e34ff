#include "prompt/SystemPromptServices.h"

#include "app/UsbBackend.h"
#include "platform/processes/ChildProgram.h"
#include "prompt/PromptSwitch.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace corvane::prompt {

namespace {

// By their place, not through PATH: the user's environment does not choose
// what the prompt runs.
constexpr const char* kSystemctl = "/usr/bin/systemctl";
constexpr const char* kSystemdRun = "/usr/bin/systemd-run";

std::filesystem::path WindowProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("corva-fwupdate") : self.parent_path() / "corva-fwupdate";
}

// A transient timer of the user's service manager that starts the prompt's
// unit again; an earlier one is replaced. Nothing waits in this process. On
// the wall clock, so that a suspended laptop does not push it back.
void RemindAt(WallTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char calendar[40];
    std::strftime(calendar, sizeof calendar, "%Y-%m-%d %H:%M:%S UTC", &utc);
    const std::string unit = kPromptUnit;
    const std::string timer = unit.substr(0, unit.rfind('.')) + ".timer";
    if (platform::RunChildProgram({kSystemctl, "--user", "--quiet", "is-active", timer}) == 0)
        platform::RunChildProgram({kSystemctl, "--user", "--quiet", "stop", timer});
    const auto started =
        platform::RunChildProgram({kSystemdRun, "--user", "--quiet", std::string("--on-calendar=") + calendar,
                                   "--timer-property=RemainAfterElapse=no",
                                   "--description=Offer the Corva camera's firmware update again", "--unit=" + unit});
    if (started != 0)
        std::cerr << "The reminder cannot be set with systemd-run; the update is offered at the next plug-in."
                  << std::endl;
}

} // namespace

PromptServices SystemPromptServices()
{
    PromptServices services;
    services.switchFile = PromptSwitchFile();
    services.choicesFile = KeptChoicesFile();
    services.checkSession = platform::CheckActiveSeatSession;
    services.now = [] { return std::chrono::system_clock::now(); };
    services.usbHost = app::CreateVideoDriverUsbHost;
    services.openWindow = [](const std::string& place) {
        return platform::RunChildProgram({WindowProgram().string(), "--camera", place});
    };
    services.remindAt = RemindAt;
    services.journal = [](const std::string& line) { std::cerr << line << std::endl; };
    return services;
}

} // namespace corvane::prompt
