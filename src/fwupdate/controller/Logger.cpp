#include "fwupdate/controller/Logger.h"

#include "util/Timestamp.h"

#include <algorithm>

namespace corvane::fwupdate::controller {

void Logger::AddLogProvider(std::shared_ptr<util::ILogProvider> provider)
{
    if (provider)
        providers_.push_back(std::move(provider));
}

void Logger::RemoveLogProvider(std::shared_ptr<util::ILogProvider> provider)
{
    std::erase(providers_, provider);
}

void Logger::SetMaximumDetail(util::LogLevel level)
{
    maximumDetail_ = level;
}

void Logger::Log(util::LogLevel level, std::string message)
{
    if (static_cast<int>(level) > static_cast<int>(maximumDetail_))
        return;
    for (const auto& entry : providers_) {
        const std::shared_ptr<util::ILogProvider> provider = entry;
        provider->Log(level, message);
    }
}

std::string Logger::GetTimestampString(const std::string& format)
{
    return util::GetTimestampString(format);
}

} // namespace corvane::fwupdate::controller
