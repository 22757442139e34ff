#pragma once

#include "platform/files/FileDescriptor.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

struct wl_display;

namespace corvane::test {

// A display server that takes every connection and never answers, as a dead
// forwarding or a frozen server does.
class SilentDisplay {
public:
    // An X server, named ":<number>", its socket in the abstract namespace,
    // where X clients look first.
    static SilentDisplay X();
    // A Wayland compositor's socket at the path (an absolute WAYLAND_DISPLAY).
    static SilentDisplay Wayland(const std::filesystem::path& socket);

    // For DISPLAY or WAYLAND_DISPLAY.
    const std::string& Name() const { return name_; }
    // Takes the next connection, waiting at most the limit; false when no
    // client came.
    bool WaitForClient(std::chrono::seconds limit = std::chrono::seconds(60));

private:
    SilentDisplay(platform::FileDescriptor listening, std::string name);

    platform::FileDescriptor listening_;
    std::vector<platform::FileDescriptor> clients_;
    std::string name_;
};

// A Wayland compositor at the socket's path that answers a client's first
// request (a sync of the display) and offers nothing, on a thread of its own.
class AnsweringWayland {
public:
    explicit AnsweringWayland(const std::filesystem::path& socket);
    ~AnsweringWayland();
    AnsweringWayland(const AnsweringWayland&) = delete;
    AnsweringWayland& operator=(const AnsweringWayland&) = delete;

private:
    wl_display* display_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace corvane::test
