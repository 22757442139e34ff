/*
 * Buffers messages until the first sink is added, then sends each message to every sink whose
 * level passes the detail limit. Log takes the early buffer in one swap under the lock, then
 * delivers the current message first and the buffered ones after it, all outside the lock.
 */
#include "fwupdate/controller/Logger.h"

#include "util/Timestamp.h"

#include <algorithm>
#include <utility>

namespace corvane::fwupdate::controller {

namespace {

// Messages logged before any sink exists are dropped once 32 are waiting.
constexpr std::size_t kMostEarlyMessages = 32;

} // namespace

void Logger::AddLogProvider(std::shared_ptr<util::ILogProvider> provider)
{
    std::lock_guard lock(earlyMutex_);
    if (provider)
        providers_.push_back(std::move(provider));
}

void Logger::RemoveLogProvider(std::shared_ptr<util::ILogProvider> provider)
{
    std::lock_guard lock(earlyMutex_);
    std::erase(providers_, provider);
}

void Logger::SetMaximumDetail(util::LogLevel level)
{
    maximumDetail_ = level;
}

void Logger::Log(util::LogLevel level, std::string message)
{
    std::vector<std::pair<util::LogLevel, std::string>> early;
    {
        std::lock_guard lock(earlyMutex_);
        if (providers_.empty() && !sinksCame_) {
            if (early_.size() < kMostEarlyMessages)
                early_.emplace_back(level, std::move(message));
            return;
        }
        // Only the first Log after a sink exists takes the buffer; every later call finds
        // sinksCame_ already set, so nothing is buffered again even if all sinks are removed.
        if (!std::exchange(sinksCame_, true))
            early.swap(early_);
    }
    Deliver(level, message);
    for (const auto& [earlyLevel, earlyMessage] : early)
        Deliver(earlyLevel, earlyMessage);
}

void Logger::Deliver(util::LogLevel level, const std::string& message) const
{
    // The limit is checked at delivery, so buffered messages are filtered by the limit in force
    // when they are flushed, not when they were logged.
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
