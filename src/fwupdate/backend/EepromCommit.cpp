#include "fwupdate/backend/EepromCommit.h"

#include "fwupdate/backend/ActionProgress.h"
#include "fwupdate/backend/EepromAccess.h"
#include "platform/clock/Clock.h"
#include "product/CameraImages.h"

#include <algorithm>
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
// The share of the progress for reading the camera's bytes first, which
// costs about what reading them back does.
constexpr std::int32_t kReadingShare = 3;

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

struct VersionByte {
    std::uint16_t address;
    std::uint8_t value;
    // False when the camera holds it already: it is only read back.
    bool write = true;
};

// What the EEPROM gets: the bytes written first, in order; what every
// address should end with; the version bytes, last.
struct EepromPlan {
    std::vector<EepromByte> body;
    std::map<std::uint16_t, std::uint8_t> target;
    std::vector<VersionByte> version;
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

// The plan cut down to the bytes that differ from what the camera holds.
EepromPlan PlanChanges(EepromPlan plan, const std::map<std::uint16_t, std::uint8_t>& current)
{
    plan.body.clear();
    for (const auto& [address, value] : plan.target) {
        if (!IsVersionAddress(address) && current.at(address) != value)
            plan.body.push_back({address, value});
    }
    for (auto& version : plan.version)
        version.write = current.at(version.address) != version.value;
    return plan;
}

// What the camera holds at every address of the target; nothing when a byte
// cannot be read.
std::optional<std::map<std::uint16_t, std::uint8_t>> ReadCurrent(uvc::IUvcDevice& device,
                                                                 const std::map<std::uint16_t, std::uint8_t>& target,
                                                                 const ActionProgress& progress, const TaskLog& log)
{
    std::map<std::uint16_t, std::uint8_t> current;
    const auto total = static_cast<int>(target.size());
    for (const auto& entry : target) {
        const auto value = ReadEepromByte(device, entry.first, log);
        if (!value)
            return std::nullopt;
        current[entry.first] = *value;
        const auto done = static_cast<int>(current.size());
        if (done % kProgressStep == 0 || done == total)
            progress.Update(done, total);
    }
    return current;
}

// Picks the version byte that, set to 0, makes the camera report a version
// older than the image's, and has it written back last; nothing for an image
// of version 0.0, which no version is older than.
std::optional<EepromByte> MarkStale(EepromPlan& plan, const TaskLog& log)
{
    // Major first: the larger step.
    for (auto version = plan.version.rbegin(); version != plan.version.rend(); ++version) {
        if (version->value > 0) {
            version->write = true;
            return EepromByte{version->address, 0};
        }
    }
    if (!plan.version.empty())
        log("The EEPROM version cannot be marked as not current: a run stopped now leaves the camera reporting "
            "the image's version.",
            LogLevel::Warning);
    return std::nullopt;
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
                                      bool readFirst, std::atomic<std::int32_t>& progress, std::int32_t span,
                                      const TaskLog& log)
{
    const std::int32_t end = progress.load() + span;
    EepromPlan plan = PlanEverything(image, brand);
    bool versionChanges = false;
    if (readFirst) {
        log("Reading EEPROM data ...", LogLevel::Info);
        const ActionProgress reading(&progress, span / kReadingShare, progress.load());
        if (const auto current = ReadCurrent(device, plan.target, reading, log)) {
            plan = PlanChanges(std::move(plan), *current);
            versionChanges = std::any_of(plan.version.begin(), plan.version.end(),
                                         [](const VersionByte& version) { return version.write; });
        } else {
            log("Unable to read the camera's EEPROM: writing every byte.", LogLevel::Warning);
        }
    }
    // Content that changes under a version the camera may report already
    // would, were the run stopped, leave a mix the camera calls current.
    std::optional<EepromByte> stale;
    if (!plan.body.empty() && !versionChanges)
        stale = MarkStale(plan, log);

    std::map<std::uint16_t, Attempts> attempts;
    for (const auto& written : plan.body)
        attempts[written.address];
    std::size_t versionUnits = 0;
    std::size_t versionWrites = 0;
    for (const auto& version : plan.version) {
        versionUnits += version.write ? 2 : 1;
        versionWrites += version.write ? 1 : 0;
    }
    const auto units = static_cast<int>((stale ? 2 : 0) + plan.body.size() + attempts.size() + versionUnits);
    Committer committer(device, log, progress, end - progress.load(), units);

    log("Sending EEPROM image data ...", LogLevel::Info);
    EepromCommitOutcome outcome;
    const std::size_t planned = attempts.size() + versionWrites;
    outcome.counts.alreadyMatching = plan.target.size() - planned;
    log("Writing " + std::to_string(planned) + " EEPROM bytes; " + std::to_string(outcome.counts.alreadyMatching) +
            " already match the image.",
        LogLevel::Info);
    if (stale) {
        Attempts fresh;
        committer.Write(stale->address, stale->value, fresh);
        committer.Step();
        const bool marked = committer.Verify(stale->address, stale->value, fresh);
        committer.Step();
        if (!marked) {
            log("Unable to mark the EEPROM version as not current: nothing else is written.", LogLevel::Error);
            ++outcome.failedBytes;
            committer.Finish();
            return outcome;
        }
    }
    for (const auto& [address, value] : plan.body) {
        // Each write in the file gets its own attempts; the last one is
        // what the address should end with.
        Attempts fresh;
        committer.Write(address, value, fresh);
        attempts[address] = fresh;
        committer.Step();
    }

    log("Verifying EEPROM image data ...", LogLevel::Info);
    for (auto& [address, attempt] : attempts) {
        if (committer.Verify(address, plan.target.at(address), attempt))
            ++outcome.counts.written;
        else if (address == kBrandAddress)
            outcome.brandFailed = true;
        else
            ++outcome.failedBytes;
        committer.Step();
    }

    if (outcome.failedBytes > 0 || outcome.brandFailed) {
        log(stale ? "EEPROM version left marked as not current, so that the next update writes the image again."
                  : "EEPROM version bytes left unchanged, so that the next update writes the image again.",
            LogLevel::Warning);
    } else {
        for (const auto& version : plan.version) {
            Attempts fresh;
            if (version.write) {
                committer.Write(version.address, version.value, fresh);
                committer.Step();
            }
            const bool verified = committer.Verify(version.address, version.value, fresh);
            committer.Step();
            if (!verified) {
                ++outcome.failedBytes;
                break;
            }
            if (version.write)
                ++outcome.counts.written;
        }
    }
    committer.Finish();
    log("Done sending EEPROM image data.", LogLevel::Info);
    return outcome;
}

} // namespace corvane::fwupdate::backend
