#pragma once

#include "fwupdate/IUpdateTask.h"
#include "fwupdate/StringVersionComparator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The calls that the controller makes into the tasks, in order, from any
// thread: "<id>.<operation>".
class Journal {
public:
    void Add(std::string entry)
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }

    std::vector<std::string> Entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// A task of the task interface whose answers the test sets. Lists of answers
// are used one per call, the last one repeating. Safe to query from one
// thread while another runs its update.
class FakeTask : public fwupdate::IUpdateTask {
public:
    FakeTask(std::string id, std::string name, std::shared_ptr<Journal> journal)
        : id_(std::move(id)), name_(std::move(name)), journal_(std::move(journal))
    {
    }

    ~FakeTask() override { Record("destroyed"); }

    struct Script {
        // Answers of PerformUpdate.
        std::vector<bool> starts{true};
        // The result after each run; nothing for a run without a result.
        std::vector<std::optional<bool>> results{true};
        int errorCode = -1;
        bool canPerform = true;
        fwupdate::DeviceInfo device{true, false, "Camera", "1.0", 0, {}, {}};
        // The device record from the first Reset on, when set.
        std::optional<fwupdate::DeviceInfo> deviceAfterReset;
        // The device record after a successful update; unset, the device
        // then reports the image's version, as a camera that took it does.
        std::optional<fwupdate::DeviceInfo> deviceAfterUpdate;
        // After each update, how many times ReadDeviceAgain finds no device
        // (the camera restarting) before it is back.
        int probesAway = 0;
        fwupdate::ImageInfo image{true, "IMAGE", "2.0", {}, {}};
        // The progress reported while the update runs.
        int progressWhileUpdating = 50;
        int totalProgress = -1;
        unsigned short vendorId = 0x5C0A;
        unsigned short productId = 0x0C01;
        bool velmoraDetected = true;
        bool isVelmora = false;
        std::optional<std::string> bleName;
        // Runs on the updating thread inside PerformUpdate.
        std::function<void()> duringUpdate;
    };

    // Set before the task is handed to the controller.
    Script script;

    std::string GetId() const override { return id_; }
    std::string GetName() const override { return name_; }
    void SetLogger(util::ILogger*) override {}
    void SetImageProvider(std::unique_ptr<fwupdate::IImageProvider> provider) override
    {
        Record(provider ? "SetImageProvider" : "SetImageProvider(null)");
    }
    bool SetProperty(fwupdate::TaskPropertyId, const fwupdate::TaskPropertyValue& value) override
    {
        Record("SetProperty(" + value.stringValue + ")");
        return true;
    }

    fwupdate::ImageInfo GetImageInfo() const override { return script.image; }

    fwupdate::DeviceInfo GetDeviceInfo(bool) const override
    {
        std::lock_guard lock(mutex_);
        return Device();
    }

    fwupdate::DeviceInfo ReadDeviceAgain() override
    {
        std::lock_guard lock(mutex_);
        if (away_ > 0) {
            --away_;
            return {};
        }
        return Device();
    }

    fwupdate::VersionComparator GetVersionComparator() const override
    {
        return fwupdate::StringVersionComparator<char>{};
    }

    int GetErrorCode() const override { return script.errorCode; }

    bool PerformUpdate() override
    {
        Record("PerformUpdate");
        const int run = runs_++;
        if (!Pick(script.starts, run))
            return false;
        progress_ = script.progressWhileUpdating;
        if (script.duringUpdate)
            script.duringUpdate();
        progress_ = 100;
        std::lock_guard lock(mutex_);
        result_ = Pick(script.results, run);
        updated_ = updated_ || result_.value_or(true);
        away_ = script.probesAway;
        return true;
    }

    bool CanPerformUpdate() override { return script.canPerform; }
    int GetUpdateProgress() const override { return progress_; }
    int GetTotalUpdateProgress() const override { return script.totalProgress; }

    bool GetUpdateResult(bool& success) const override
    {
        std::lock_guard lock(mutex_);
        if (!result_)
            return false;
        success = *result_;
        return true;
    }

    void Reset() override
    {
        Record("Reset");
        progress_ = -1;
        std::lock_guard lock(mutex_);
        result_.reset();
        wasReset_ = true;
    }

    bool IsDeviceInteresting(unsigned short vendorId, unsigned short productId) const override
    {
        ++interestQueries;
        return vendorId == script.vendorId && productId == script.productId;
    }

    void RevertToDefaultMode() override { Record("RevertToDefaultMode"); }
    bool PrepareDevice() const override { return true; }

    bool DetectIsVelmora(bool& isVelmora) override
    {
        if (script.velmoraDetected)
            isVelmora = script.isVelmora;
        return script.velmoraDetected;
    }

    bool SetVelmoraInfo(bool isVelmora) override
    {
        Record(isVelmora ? "SetVelmoraInfo(1)" : "SetVelmoraInfo(0)");
        return true;
    }

    bool ReadBleDeviceName(std::string& name) override
    {
        if (!script.bleName)
            return false;
        name = *script.bleName;
        return true;
    }

    bool WriteBleDeviceName(std::string name) override
    {
        Record("WriteBleDeviceName(" + name + ")");
        return true;
    }

    // The device is away for this many ReadDeviceAgain calls from now.
    void GoAway(int probes)
    {
        std::lock_guard lock(mutex_);
        away_ = probes;
    }

    mutable std::atomic<int> interestQueries{0};

private:
    template <typename T>
    static T Pick(const std::vector<T>& answers, int call)
    {
        return answers.at(std::min<std::size_t>(call, answers.size() - 1));
    }

    fwupdate::DeviceInfo Device() const
    {
        if (updated_) {
            if (script.deviceAfterUpdate)
                return *script.deviceAfterUpdate;
            fwupdate::DeviceInfo device = script.device;
            device.present = true;
            device.version = script.image.version;
            device.recoveryMode = false;
            return device;
        }
        return wasReset_ && script.deviceAfterReset ? *script.deviceAfterReset : script.device;
    }

    void Record(const std::string& operation) const
    {
        if (journal_)
            journal_->Add(id_ + "." + operation);
    }

    const std::string id_;
    const std::string name_;
    const std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    std::atomic<int> progress_{-1};
    std::atomic<int> runs_{0};
    std::optional<bool> result_;
    bool wasReset_ = false;
    bool updated_ = false;
    int away_ = 0;
};

} // namespace corvane::test
