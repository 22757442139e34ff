#include "fwupdate/backend/EepromCommit.h"

#include "fwupdate/backend/ActionProgress.h"
#include "fwupdate/backend/EepromAccess.h"
#include "platform/clock/Clock.h"
#include "product/CameraImages.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kPauseBeforeAttempt{20};
// Minor first: a run stopped between the two leaves a version no newer than
// the image's, so the next run still updates.
constexpr std::uint16_t kVersionAddresses[] = {product::kEepromMinorAddress, product::kEepromMajorAddress};
// Progress moves about once per S-record's worth of bytes.
constexpr int kProgressStep = 16;

bool IsVersionAddress(std::uint16_t address)
{
    return address == kVersionAddresses[0] || address == kVersionAddresses[1];
}

struct EepromByte {
    std::uint16_t address;
    std::uint8_t value;
};

// What is left of one address's three attempts.
struct Attempts {
    int left = kAttempts;
    // The last attempt's write was taken but not yet read back.
    bool taken = false;
};

// What the EEPROM gets: the bytes written first, in order; what every
// address should end with; the version bytes, last.
struct EepromPlan {
    std::vector<EepromByte> body;
    std::map<std::uint16_t, std::uint8_t> target;
    std::vector<EepromByte> version;
};

EepromPlan PlanEverything(const S19Image& image, std::uint8_t brand)
{
    EepromPlan plan;
    for (const auto& block : image.Blocks()) {
        for (const auto& [start, data] : block.records) {
            for (std::size_t index = 0; index < data.size(); ++index) {
                const auto address = static_cast<std::uint16_t>(start + index);
                plan.target[address] = data[index];
                if (!IsVersionAddress(address))
                    plan.body.push_back({address, data[index]});
            }
        }
    }
    plan.body.push_back({kBrandAddress, brand});
    plan.target[kBrandAddress] = brand;
    for (const auto address : kVersionAddresses) {
        if (const auto found = plan.target.find(address); found != plan.target.end())
            plan.version.push_back({address, found->second});
    }
    return plan;
}

class Committer {
public:
    Committer(uvc::IUvcDevice& device, const TaskLog& log, std::atomic<std::int32_t>& progress, std::int32_t span,
              int units)
        : device_(device), log_(log), progress_(&progress, span, progress.load()), units_(units)
    {
    }

    // Spends attempts until a write is taken or none are left.
    void Write(std::uint16_t address, std::uint8_t value, Attempts& attempts) const
    {
        attempts.taken = false;
        while (attempts.left > 0) {
            platform::SleepFor(kPauseBeforeAttempt);
            --attempts.left;
            if (WriteEepromByte(device_, address, value, log_)) {
                attempts.taken = true;
                return;
            }
            ReportFailedAttempt(address, attempts.left);
        }
    }

    // Reads the byte back and rewrites it while it differs and attempts
    // are left. A byte none of whose writes was taken counts as failed even
    // when it happens to hold the value.
    bool Verify(std::uint16_t address, std::uint8_t expected, Attempts& attempts) const
    {
        for (;;) {
            const bool refused = attempts.left == 0 && !attempts.taken;
            const std::optional<std::uint8_t> value = ReadEepromByte(device_, address, log_);
            if (value == expected)
                return !refused;
            const LogLevel level = attempts.left > 0 ? LogLevel::Warning : LogLevel::Error;
            const std::string at = "EEPROM byte at address 0x" + HexAddress(address);
            if (value)
                log_(at + " reads back " + HexByte(*value) + " instead of " + HexByte(expected) + ".", level);
            else
                log_(at + " could not be read back to check for " + HexByte(expected) + ".", level);
            if (attempts.taken)
                ReportFailedAttempt(address, attempts.left);
            if (attempts.left == 0)
                return false;
            Write(address, expected, attempts);
        }
    }

    void Step()
    {
        ++done_;
        if (done_ % kProgressStep == 0 || done_ >= units_)
            progress_.Update(done_, units_);
    }

    void Finish() const { progress_.Update(units_, units_); }

private:
    void ReportFailedAttempt(std::uint16_t address, int left) const
    {
        const std::string line = "Failure to write EEPROM byte at address 0x" + HexAddress(address) + ".";
        if (left > 0)
            log_(line + " Retrying (" + std::to_string(left) + " attempts left) ...", LogLevel::Warning);
        else
            log_(line, LogLevel::Error);
    }

    uvc::IUvcDevice& device_;
    const TaskLog& log_;
    const ActionProgress progress_;
    const int units_;
    int done_ = 0;
};

} // namespace

EepromCommitOutcome CommitEepromImage(uvc::IUvcDevice& device, const S19Image& image, std::uint8_t brand,
                                      std::atomic<std::int32_t>& progress, std::int32_t span, const TaskLog& log)
{
    const EepromPlan plan = PlanEverything(image, brand);
    const auto checks = plan.target.size() - plan.version.size();
    const auto units = static_cast<int>(plan.body.size() + checks + 2 * plan.version.size());
    Committer committer(device, log, progress, span, units);

    log("Sending EEPROM image data ...", LogLevel::Info);
    std::map<std::uint16_t, Attempts> attempts;
    for (const auto& [address, value] : plan.body) {
        // Each write in the file gets its own attempts; the last one is
        // what the address should end with.
        Attempts fresh;
        committer.Write(address, value, fresh);
        attempts[address] = fresh;
        committer.Step();
    }

    log("Verifying EEPROM image data ...", LogLevel::Info);
    EepromCommitOutcome outcome;
    for (const auto& [address, value] : plan.target) {
        if (IsVersionAddress(address))
            continue;
        if (!committer.Verify(address, value, attempts[address])) {
            if (address == kBrandAddress)
                outcome.brandFailed = true;
            else
                ++outcome.failedBytes;
        }
        committer.Step();
    }

    if (outcome.failedBytes > 0 || outcome.brandFailed) {
        log("EEPROM version bytes left unchanged, so that the next update writes the image again.", LogLevel::Warning);
    } else {
        for (const auto& [address, value] : plan.version) {
            Attempts fresh;
            committer.Write(address, value, fresh);
            committer.Step();
            const bool verified = committer.Verify(address, value, fresh);
            committer.Step();
            if (!verified) {
                ++outcome.failedBytes;
                break;
            }
        }
    }
    committer.Finish();
    log("Done sending EEPROM image data.", LogLevel::Info);
    return outcome;
}

} // namespace corvane::fwupdate::backend
