/*
 * Emulates a USB host over in-process VirtualCamera objects. Match hands out an EmulatedService
 * for each matching attached camera. Opening one yields an EmulatedDevice, and its interfaces
 * route control requests through the same Transfer into VirtualCamera::Transfer. Each handle
 * remembers the connection number the camera had when it was found, so a handle from before an
 * unplug or reboot answers kUsbNoDevice. Impl holds the shared state: the cameras, the state-file
 * lock, the revisions last written and the last connection reported for each camera, which Poll
 * compares against to announce arrivals and removals. After every transfer, and at destruction,
 * Impl::Save writes the cameras whose revision moved.
 */
#include "emulation/EmulatedUsbHost.h"

#include "emulation/CameraDescriptors.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/CameraLock.h"
#include "platform/usb/UsbSubscribers.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane::emulation {

namespace usb = platform::usb;

namespace {

// Period of the event thread's wait. A notification on wake ends it early, which happens only at
// shutdown.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// What Poll last reported for one camera. Connection 0 means it was reported detached or never
// attached. The properties are kept so that a Removed event carries what the matching Arrived
// event did.
struct Seen {
    std::uint64_t connection = 0;
    usb::UsbDeviceProperties properties;
};

} // namespace

// Owned through a shared_ptr so that the save callbacks handed to services can hold it weakly.
struct EmulatedUsbHost::Impl {
    std::vector<std::shared_ptr<VirtualCamera>> cameras;
    // None without a state file, or when it cannot be used.
    std::optional<CameraStateFile> stateFile;
    // The lock of the state file, taken before it is read and held until the
    // host goes: while another host holds it, or when it cannot be taken,
    // this one opens no camera and writes no state, so two runs never lose
    // each other's changes.
    std::shared_ptr<const usb::CameraLock> stateLock;
    // Serializes saves, which come from transfers on any thread and from the destructor.
    std::mutex saveMutex;
    // Each camera's revision as the state file holds it.
    std::vector<std::uint64_t> savedRevisions;
    bool saveFailureReported = false;

    // True only when a lock exists and is not held. Without a state file there is no lock, and
    // nothing is refused.
    bool Refused() const { return stateLock && stateLock->GetState() != usb::CameraLock::State::Held; }

    void LockState()
    {
        const auto& path = stateFile->Path();
        // A bare file name has an empty parent, so "." stands in: "state.json" is locked as
        // "./state.json.lock".
        auto folder = path.parent_path();
        if (folder.empty())
            folder = ".";
        stateLock =
            std::make_shared<usb::CameraLock>(usb::CameraLock::InFolder(folder, path.filename().string() + ".lock"));
    }

    void LoadState()
    {
        // Loading goes ahead even when the lock is held elsewhere. Refused then blocks saving and
        // opening, but not restoring.
        LockState();
        try {
            stateFile->Load();
        } catch (const std::runtime_error& error) {
            platform::ReportDiagnostic(
                platform::DiagnosticLevel::Error,
                "Emulated camera: cannot use the state file " + stateFile->Path().string() + ": " + error.what() +
                    ". It is left as it is; the cameras start from their profile and their changes "
                    "are not kept.");
            // With the state file dropped, every later Save returns at once.
            stateFile.reset();
            return;
        }
        for (const auto& camera : cameras) {
            // Cameras with no entry keep their profile state. Restore reboots a restored camera
            // under a new connection number.
            if (const auto state = stateFile->Find(camera->SerialNumber()))
                camera->Restore(*state);
        }
    }

    // Writes the state of the cameras that changed since the last save; a
    // host that does not own the state file writes nothing.
    void Save()
    {
        if (!stateFile || Refused())
            return;
        std::lock_guard lock(saveMutex);
        CameraStates changed;
        // Starts as a copy of the saved list so that it has one slot per camera; the constructor
        // fills both lists in camera order.
        std::vector<std::uint64_t> revisions = savedRevisions;
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            // The revision is read before the state, so a change that lands between the two has a
            // revision that still differs from the saved one and is written again next time.
            revisions[i] = cameras[i]->Revision();
            if (revisions[i] != savedRevisions[i])
                changed[cameras[i]->SerialNumber()] = cameras[i]->State();
        }
        // A run that changes nothing never touches the file.
        if (changed.empty())
            return;
        try {
            stateFile->Save(changed);
            // Recorded only on success, so after a failed write the same cameras count as changed
            // on the next save.
            savedRevisions = std::move(revisions);
        } catch (const std::runtime_error& error) {
            // Only the first failure is reported; later ones stay silent.
            if (std::exchange(saveFailureReported, true))
                return;
            platform::ReportDiagnostic(platform::DiagnosticLevel::Error,
                                       "Emulated camera: unable to write the state file " + stateFile->Path().string() +
                                           ": " + error.what() +
                                           "; the camera's new state is lost when the program ends.");
        }
    }

    usb::UsbSubscribers subscribers;
    std::mutex pollMutex;
    std::vector<Seen> seen;

    std::mutex threadMutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;

    // Compares each camera's connection with the one last reported. 5 → 0 gives Removed, 0 → 6
    // gives Arrived, and 5 → 6 (a reboot finished between polls) gives Removed with the old
    // properties, then Arrived with the new ones. Connection() also boots a camera whose reappear
    // time has passed, so polling is what brings rebooted cameras back.
    void Poll()
    {
        // Keeps the thread's polls and explicit Poll calls from interleaving over seen.
        std::lock_guard lock(pollMutex);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            const std::uint64_t connection = cameras[i]->Connection();
            if (connection == seen[i].connection)
                continue;
            if (seen[i].connection != 0)
                subscribers.Notify(usb::UsbEvent::Removed, seen[i].properties);
            seen[i] = Seen{connection, cameras[i]->Properties()};
            if (connection != 0)
                subscribers.Notify(usb::UsbEvent::Arrived, seen[i].properties);
        }
    }

    void StartThread()
    {
        std::lock_guard lock(threadMutex);
        // A later Subscribe finds the thread running and starts no second one.
        if (thread.joinable())
            return;
        // The thread uses this; StopThread joins it in the destructor before Impl can go.
        thread = std::thread([this] {
            std::unique_lock lock(threadMutex);
            while (!stopping) {
                // Waits at most one interval. An early wake only makes the poll happen sooner, and
                // stopping is checked again after each poll.
                wake.wait_for(lock, kPollInterval);
                // The poll runs without threadMutex, so StopThread can set stopping while handlers
                // are being notified.
                lock.unlock();
                Poll();
                lock.lock();
            }
        });
    }

    void StopThread()
    {
        {
            std::lock_guard lock(threadMutex);
            // Set under the mutex so the loop cannot miss it between its check and its wait.
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

namespace {

// Interface handle bound to one connection. Its requests go back through the creating device's
// Transfer via transfer_.
class EmulatedInterface final : public usb::IUsbInterface {
public:
    EmulatedInterface(std::shared_ptr<VirtualCamera> camera, std::uint64_t connection, std::uint8_t number,
                      std::function<void(usb::DeviceRequest&, usb::UsbStatus&)> transfer)
        : camera_(std::move(camera)), connection_(connection), number_(number), transfer_(std::move(transfer))
    {
    }

    std::uint8_t InterfaceNumber() const override { return number_; }

    usb::UsbStatus Open() override
    {
        // Fails once the camera has been unplugged or rebooted since the device was created.
        return camera_->Connection() == connection_ ? usb::kUsbSuccess : usb::kUsbNoDevice;
    }

    usb::UsbStatus Close() override { return usb::kUsbSuccess; }

    usb::UsbStatus ControlRequest(usb::DeviceRequest& request) override
    {
        usb::UsbStatus status = usb::kUsbSuccess;
        transfer_(request, status);
        return status;
    }

private:
    std::shared_ptr<VirtualCamera> camera_;
    std::uint64_t connection_;
    std::uint8_t number_;
    std::function<void(usb::DeviceRequest&, usb::UsbStatus&)> transfer_;
};

class EmulatedDevice final : public usb::IUsbDevice {
public:
    EmulatedDevice(std::shared_ptr<VirtualCamera> camera, std::uint64_t connection, usb::UsbDeviceProperties properties,
                   std::function<void()> saveState)
        : camera_(std::move(camera)), connection_(connection), properties_(properties), saveState_(std::move(saveState))
    {
    }

    const usb::UsbDeviceProperties& Properties() const override { return properties_; }

    usb::UsbStatus DeviceRequest(usb::DeviceRequest& request) override { return Transfer(request); }

    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) override
    {
        std::vector<std::uint8_t> numbers;
        const auto configuration = camera_->ConfigurationDescriptor();
        // Walks the configuration descriptor by each descriptor's length byte; a zero length ends
        // the walk, since it would never advance. Only interface descriptors of alternate setting
        // 0 (byte 3) with all 9 bytes present match, by class (byte 5) and subclass (byte 6). Byte
        // 2 gives the interface number.
        for (std::size_t at = 0; at + 1 < configuration.size() && configuration[at] != 0; at += configuration[at]) {
            const std::uint8_t* descriptor = configuration.data() + at;
            if (descriptor[1] == usb::kDescriptorInterface && at + 9 <= configuration.size() && descriptor[3] == 0 &&
                descriptor[5] == interfaceClass && descriptor[6] == subclass)
                numbers.push_back(descriptor[2]);
        }
        return numbers;
    }

    usb::UsbStatus CreateInterface(std::uint8_t number, std::unique_ptr<usb::IUsbInterface>& interface) override
    {
        if (camera_->Connection() != connection_)
            return usb::kUsbNoDevice;
        // The closure captures the device's this, so the interface must not outlive the
        // EmulatedDevice that created it.
        interface = std::make_unique<EmulatedInterface>(
            camera_, connection_, number,
            [this](usb::DeviceRequest& request, usb::UsbStatus& status) { status = Transfer(request); });
        return usb::kUsbSuccess;
    }

private:
    usb::UsbStatus Transfer(usb::DeviceRequest& request)
    {
        // Cleared first, so every failure path reports 0 bytes done.
        request.wLenDone = 0;
        const bool in = (request.bmRequestType & usb::kRequestDirectionIn) != 0;
        // A nonzero length with no buffer is refused before the camera sees the request.
        if (request.wLength > 0 && !request.pData)
            return usb::kUsbBadArgument;
        std::span<const std::uint8_t> out;
        if (!in && request.wLength > 0)
            out = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(request.pData), request.wLength);
        const SetupPacket setup{request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
                                request.wLength};
        const CameraReply reply = camera_->Transfer(connection_, setup, out);
        // Kept as it is written, as a real camera keeps it: a run that ends
        // at any point leaves what the camera held by then.
        saveState_();
        // By now the state has been saved even for Stall or Gone replies, because a fault unplug
        // can also change what the camera keeps.
        switch (reply.kind) {
        case CameraReply::Kind::Stall:
            return usb::kUsbPipeStalled;
        case CameraReply::Kind::Gone:
            return usb::kUsbNoDevice;
        case CameraReply::Kind::Data:
            break;
        }
        if (in) {
            // An IN reply longer than the buffer is cut to wLength. A shorter one leaves the rest
            // of the buffer untouched: a 4-byte reply to a 64-byte request gives wLenDone 4.
            const std::size_t length = std::min<std::size_t>(reply.data.size(), request.wLength);
            if (length > 0)
                std::memcpy(request.pData, reply.data.data(), length);
            request.wLenDone = static_cast<std::uint32_t>(length);
        } else {
            // An OUT transfer that did not stall took all its data, so the whole length counts as
            // sent.
            request.wLenDone = request.wLength;
        }
        return usb::kUsbSuccess;
    }

    std::shared_ptr<VirtualCamera> camera_;
    std::uint64_t connection_;
    usb::UsbDeviceProperties properties_;
    std::function<void()> saveState_;
};

class EmulatedService final : public usb::IUsbService {
public:
    // Opens are refused while `refusedBy` names a lock this host does not hold.
    EmulatedService(std::shared_ptr<VirtualCamera> camera, std::uint64_t connection,
                    usb::UsbDeviceProperties properties, std::function<void()> saveState,
                    std::shared_ptr<const usb::CameraLock> refusedBy)
        : camera_(std::move(camera)), connection_(connection), properties_(properties),
          saveState_(std::move(saveState)), refusedBy_(std::move(refusedBy))
    {
    }

    const usb::UsbDeviceProperties& Properties() const override { return properties_; }

    usb::UsbStatus Open(std::unique_ptr<usb::IUsbDevice>& device) override
    {
        // Match attaches the lock only when it found it not held; each Open of such a service then
        // reports why and fails with kUsbExclusiveAccess.
        if (refusedBy_) {
            const std::string camera = "with serial number " + camera_->SerialNumber() + " (emulated)";
            if (refusedBy_->GetState() == usb::CameraLock::State::HeldElsewhere)
                usb::ReportCameraHeldElsewhere(camera, *refusedBy_);
            else
                usb::ReportCameraLockFailure(camera, *refusedBy_);
            return usb::kUsbExclusiveAccess;
        }
        if (camera_->Connection() != connection_)
            return usb::kUsbNoDevice;
        // The device copies the connection number, so it too goes stale after a reboot.
        device = std::make_unique<EmulatedDevice>(camera_, connection_, properties_, saveState_);
        return usb::kUsbSuccess;
    }

private:
    std::shared_ptr<VirtualCamera> camera_;
    std::uint64_t connection_;
    usb::UsbDeviceProperties properties_;
    std::function<void()> saveState_;
    std::shared_ptr<const usb::CameraLock> refusedBy_;
};

} // namespace

// LoadState runs before seen and savedRevisions are filled. The restored state therefore counts as
// already saved, and the reboot caused by Restore is not announced as an arrival.
EmulatedUsbHost::EmulatedUsbHost(std::vector<std::shared_ptr<VirtualCamera>> cameras,
                                 std::optional<CameraStateFile> stateFile)
    : impl_(std::make_shared<Impl>())
{
    impl_->cameras = std::move(cameras);
    impl_->stateFile = std::move(stateFile);
    if (impl_->stateFile)
        impl_->LoadState();
    for (const auto& camera : impl_->cameras) {
        impl_->seen.push_back(Seen{camera->Connection(), camera->Properties()});
        impl_->savedRevisions.push_back(camera->Revision());
    }
}

EmulatedUsbHost::~EmulatedUsbHost()
{
    // The thread is stopped before the last save so that no poll runs while Impl is torn down. The
    // final Save catches changes that no transfer followed, such as a finalize that completed on
    // the clock.
    impl_->StopThread();
    impl_->Save();
}

std::vector<std::unique_ptr<usb::IUsbService>> EmulatedUsbHost::Match(const usb::UsbMatch& match)
{
    std::vector<std::unique_ptr<usb::IUsbService>> services;
    for (const auto& camera : impl_->cameras) {
        const std::uint64_t connection = camera->Connection();
        // Detached cameras, including those waiting to reappear, yield no service.
        if (connection == 0)
            continue;
        const auto properties = camera->Properties();
        if (properties.vendorId != match.vendorId || (match.productId && properties.productId != *match.productId))
            continue;
        // Every emulated camera is offered as a video-class device; a request for any other class
        // matches none.
        if (match.interfaceClass && *match.interfaceClass != usb::kClassVideo)
            continue;
        services.push_back(std::make_unique<EmulatedService>(
            camera, connection, properties,
            [weak = std::weak_ptr<Impl>(impl_)] {
                if (auto impl = weak.lock())
                    impl->Save();
            },
            impl_->Refused() ? impl_->stateLock : nullptr));
    }
    return services;
}

std::unique_ptr<usb::UsbSubscription> EmulatedUsbHost::Subscribe(std::uint16_t vendorId, usb::UsbEventHandler handler)
{
    // What happened before the subscription is not announced to it.
    impl_->Poll();
    auto subscription = impl_->subscribers.Add(vendorId, std::move(handler));
    impl_->StartThread();
    return subscription;
}

void EmulatedUsbHost::Poll()
{
    impl_->Poll();
}

const std::vector<std::shared_ptr<VirtualCamera>>& EmulatedUsbHost::Cameras() const
{
    return impl_->cameras;
}

} // namespace corvane::emulation
