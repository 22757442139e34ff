/*
 * Formats the current time: to_time_t cuts system_clock to whole seconds, the reentrant
 * localtime_r converts it to local time, and put_time applies the format.
 */
#include "util/Timestamp.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace corvane::util {

std::string GetTimestampString(const std::string& format)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out << std::put_time(&local, format.c_str());
    return out.str();
}

} // namespace corvane::util
