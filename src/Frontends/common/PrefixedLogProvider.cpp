#include "Frontends/common/PrefixedLogProvider.h"

#include <utility>

namespace corvane::fwupdate::clifrontend {

PrefixedLogProvider::PrefixedLogProvider(std::string prefix, std::shared_ptr<util::ILogProvider> sink)
    : prefix_(std::move(prefix)), sink_(std::move(sink))
{
}

void PrefixedLogProvider::Log(util::LogLevel level, const std::string& message)
{
    // After the line breaks that set a message apart (the run's banner), so
    // that the prefix begins the message's own line.
    const auto text = message.find_first_not_of('\n');
    if (text == std::string::npos)
        sink_->Log(level, prefix_ + message);
    else
        sink_->Log(level, message.substr(0, text) + prefix_ + message.substr(text));
}

} // namespace corvane::fwupdate::clifrontend
