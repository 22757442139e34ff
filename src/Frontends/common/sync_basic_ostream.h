#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace corvane::fwupdate::clifrontend {

// The one lock of the console, shared by every sync_basic_ostream.
std::mutex& ConsoleMutex();

// A write in progress on a sync_basic_ostream: further writes go to the same
// stream, and the console lock is held until the temporary goes at the end
// of the full expression.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class locked_basic_ostream {
public:
    using stream_type = std::basic_ostream<CharT, Traits>;

    locked_basic_ostream(stream_type& stream, std::mutex& mutex, const CharT* text) : stream_(stream), lock_(mutex)
    {
        stream_ << text;
    }
    locked_basic_ostream(const locked_basic_ostream&) = delete;
    locked_basic_ostream& operator=(const locked_basic_ostream&) = delete;

    template <typename T>
    locked_basic_ostream& operator<<(const T& value)
    {
        stream_ << value;
        return *this;
    }

    locked_basic_ostream& operator<<(stream_type& (*manipulator)(stream_type&))
    {
        manipulator(stream_);
        return *this;
    }

private:
    stream_type& stream_;
    std::unique_lock<std::mutex> lock_;
};

// An output stream that several threads share line by line: a write starting
// with a C string takes the console lock, and the rest of the expression
// (`out << prefix << text << "\n"`) is written before anyone else may write.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class sync_basic_ostream {
public:
    using stream_type = std::basic_ostream<CharT, Traits>;

    explicit sync_basic_ostream(stream_type& stream) : stream_(stream) {}
    sync_basic_ostream(const sync_basic_ostream&) = delete;
    sync_basic_ostream& operator=(const sync_basic_ostream&) = delete;

    locked_basic_ostream<CharT, Traits> operator<<(const CharT* text)
    {
        return locked_basic_ostream<CharT, Traits>(stream_, ConsoleMutex(), text);
    }

private:
    stream_type& stream_;
};

// Standard output, for log lines.
extern sync_basic_ostream<char> scout;

} // namespace corvane::fwupdate::clifrontend
