/*
 * Fake display servers for tests. SilentDisplay binds a listening Unix socket and accepts
 * connections that it never reads or answers, keeping them open in clients_. AnsweringWayland
 * hands its socket to a libwayland-server display and runs that display's event loop on its own
 * thread until it is destroyed.
 */
#include "support/DisplayPeers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server-core.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace corvane::test {

namespace {

// A listening socket at the address; sun_path starting with a zero byte is
// in the abstract namespace. None when the address is taken.
platform::FileDescriptor Listen(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length passed to bind covers only the name's bytes, so an abstract name needs no
    // terminator; a file path keeps the zeroed byte that follows it.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.data(), path.size());
    platform::FileDescriptor listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (!listening || bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return {};
    // A bound socket that cannot listen is an error, unlike a taken address.
    if (listen(listening.get(), 8) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return listening;
}

} // namespace

SilentDisplay::SilentDisplay(platform::FileDescriptor listening, std::string name)
    : listening_(std::move(listening)), name_(std::move(name))
{
}

SilentDisplay SilentDisplay::X()
{
    // Far above the numbers real servers take, and apart per test process.
    for (int number = 4000 + getpid() % 2000, tries = 0; tries < 100; ++number, ++tries) {
        platform::FileDescriptor listening = Listen(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number));
        if (listening)
            return SilentDisplay(std::move(listening), ":" + std::to_string(number));
    }
    throw std::runtime_error("no free X display number");
}

SilentDisplay SilentDisplay::Wayland(const std::filesystem::path& socket)
{
    platform::FileDescriptor listening = Listen(socket.string());
    if (!listening)
        throw std::runtime_error("cannot bind " + socket.string());
    return SilentDisplay(std::move(listening), socket.string());
}

bool SilentDisplay::WaitForClient(std::chrono::seconds limit)
{
    pollfd ready{listening_.get(), POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(limit).count())) != 1)
        return false;
    platform::FileDescriptor client(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client)
        return false;
    // Kept open so the client stays connected, waiting for an answer that never comes.
    clients_.push_back(std::move(client));
    return true;
}

AnsweringWayland::AnsweringWayland(const std::filesystem::path& socket) : display_(wl_display_create())
{
    // The duplicate is needed because listening is closed when the constructor returns.
    const platform::FileDescriptor listening = Listen(socket.string());
    // The display owns the copy it is given.
    if (!display_ || !listening || wl_display_add_socket_fd(display_, fcntl(listening.get(), F_DUPFD_CLOEXEC, 0)) != 0)
        throw std::runtime_error("cannot serve Wayland at " + socket.string());
    thread_ = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(display_);
        // Dispatch waits at most 20 ms, so the loop sees stopping_ soon after the destructor sets
        // it.
        while (!stopping_) {
            wl_display_flush_clients(display_);
            wl_event_loop_dispatch(loop, 20);
        }
    });
}

AnsweringWayland::~AnsweringWayland()
{
    stopping_ = true;
    // Joining first keeps the loop off the display while the display is destroyed.
    thread_.join();
    wl_display_destroy(display_);
}

} // namespace corvane::test
