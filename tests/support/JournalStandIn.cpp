/*
 * Runs a test body in a forked process whose /run is private, with a datagram socket at the
 * journal's path, and collects what the body sends there. A child sets up the mount namespace and
 * the socket, then forks a grandchild for the body. It relays each datagram to the parent through
 * a pipe as a 32-bit length followed by the bytes, and ends with UINT32_MAX and the body's exit
 * status. The parent parses each datagram into an entry and then waits for the child.
 */
#include "support/JournalStandIn.h"

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace corvane::test {

namespace {

// The child's exit code when the namespace, the tmpfs or the socket cannot be set up;
// CaptureJournal then reports the capture as unavailable.
constexpr int kNoNamespace = 77;
constexpr const char* kSocket = "/run/systemd/journal/socket";

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void Forward(int socket, int out, int flags)
{
    static char datagram[1 << 20];
    for (;;) {
        // With flags 0 this blocks for one datagram and returns; with MSG_DONTWAIT it drains the
        // queue until recv fails.
        const ssize_t size = recv(socket, datagram, sizeof datagram, flags);
        if (size < 0)
            return;
        const auto length = static_cast<std::uint32_t>(size);
        WriteAll(out, &length, sizeof length);
        WriteAll(out, datagram, length);
        if (flags == 0)
            return;
    }
}

// The child: its own /run with the stand-in socket; `body` runs in a
// grandchild while the child passes each datagram on to the parent.
[[noreturn]] void Stand(const std::function<int()>& body, int out)
{
    // Making the mounts private keeps the tmpfs on /run from reaching the host's mount namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        _exit(kNoNamespace);
    mkdir("/run/systemd", 0755);
    mkdir("/run/systemd/journal", 0755);
    const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kSocket);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        _exit(kNoNamespace);
    const pid_t worker = fork();
    if (worker == 0)
        _exit(body());
    int status = 0;
    for (;;) {
        pollfd ready{listener, POLLIN, 0};
        // Polling for 50 ms between checks lets the loop notice the worker's exit while it still
        // relays datagrams.
        if (poll(&ready, 1, 50) > 0)
            Forward(listener, out, 0);
        if (waitpid(worker, &status, WNOHANG) == worker)
            break;
    }
    // Picks up datagrams sent just before the worker exited.
    Forward(listener, out, MSG_DONTWAIT);
    // A worker killed by a signal reports -1.
    const std::int32_t result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // No frame can have this length, because each datagram is read into a 1 MiB buffer.
    const std::uint32_t marker = UINT32_MAX;
    WriteAll(out, &marker, sizeof marker);
    WriteAll(out, &result, sizeof result);
    _exit(0);
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// NAME=value lines, or NAME, a line feed, a 64-bit little-endian length and
// the value's bytes for a value that holds a line feed.
JournalEntry Parse(const std::string& datagram)
{
    JournalEntry entry;
    std::size_t at = 0;
    while (at < datagram.size()) {
        const std::size_t end = datagram.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = datagram.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            entry[line.substr(0, equals)] = line.substr(equals + 1);
            at = end + 1;
            continue;
        }
        std::uint64_t length = 0;
        if (end + 1 + sizeof length > datagram.size())
            break;
        std::memcpy(&length, datagram.data() + end + 1, sizeof length);
        const std::size_t value = end + 1 + sizeof length;
        entry[line] = datagram.substr(value, length);
        // For example, "MESSAGE\n", a length of 3 and "a\nb\n" store MESSAGE as "a\nb" and skip
        // the line feed after the value.
        at = value + length + 1;
    }
    return entry;
}

} // namespace

JournalCapture CaptureJournal(const std::function<int()>& body)
{
    JournalCapture capture;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return capture;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        Stand(body, pipe[1]);
    }
    // Closing the write end here lets ReadAll see end of file if the child exits without a marker.
    close(pipe[1]);
    for (std::uint32_t length = 0; ReadAll(pipe[0], &length, sizeof length);) {
        if (length == UINT32_MAX) {
            std::int32_t status = -1;
            ReadAll(pipe[0], &status, sizeof status);
            capture.status = status;
            break;
        }
        std::string datagram(length, '\0');
        if (!ReadAll(pipe[0], datagram.data(), length))
            break;
        capture.entries.push_back(Parse(datagram));
    }
    close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // True only when the child exited with 0, which Stand does only after writing the marker.
    capture.available = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return capture;
}

} // namespace corvane::test
