// An EEPROM left half written, by a byte that never takes a write or by a
// killed run, and the plain runs after it.
#include "Frontends/common/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::test::ProgramRun;
using corvane::test::StartedProgram;

// The listing's EEPROM record of a camera still holding EEPROM 1.5.
const std::string kEepromOlder = "Info:   eeprom\n"
                                 "Info:     Enabled: yes\n"
                                 "Info:     Device: Corva Camera\tVersion: 1.5\n"
                                 "Info:     Image: EEPROM\tTarget Version: 1.6\n"
                                 "Info:     => Target version newer than current\n";

class EepromRecovery : public corvane::test::EmulatedProgram {
protected:
    // The EEPROM an update that nothing interrupts leaves on the outdated
    // camera; the camera's state is forgotten again.
    std::string UninterruptedEeprom()
    {
        const ProgramRun run = Run({"--silentupdate"});
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string eeprom = Camera().eeprom;
        std::filesystem::remove(dir / "camera-state.json");
        return eeprom;
    }

    // The number of EEPROM bytes the state file shows changed from
    // `before`; nothing before the file is written.
    std::optional<std::size_t> Changed(const std::string& before) const
    {
        if (!std::filesystem::exists(dir / "camera-state.json"))
            return std::nullopt;
        const std::string now = Camera().eeprom;
        std::size_t count = 0;
        for (std::size_t at = 0; at + 1 < now.size() && at + 1 < before.size(); at += 2)
            count += now.compare(at, 2, before, at, 2) != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(EepromRecovery, AByteThatNeverTakesAWriteKeepsTheOldVersionSoEveryRunTriesAgain)
{
    environment["CORVA_EMULATED_CAMERA"] = "eeprom-byte-fails-always";
    for (const char* which : {"first", "second"}) {
        const ProgramRun run = Run({"--silentupdate", "--json"});
        const std::string& console = run.errors;
        EXPECT_EQ(run.status, 1) << which << "\n" << console;
        EXPECT_NE(console.find(kEepromOlder), std::string::npos) << which << "\n" << console;
        EXPECT_NE(console.find("Failure to write EEPROM byte at address 0x0020.\n"), std::string::npos) << which << "\n"
                                                                                                        << console;
        const auto document = Document(run);
        EXPECT_EQ(document.at("outcome").at("reason"), "failed") << which;
        EXPECT_EQ(document.at("outcome").at("errorCode"), 130) << which;
        EXPECT_EQ(document.at("tasks").at(1).at("deviceVersion"), "1.5") << which;
    }
    const std::string log = LogFile();
    EXPECT_NE(log.find("[T] Warning: EEPROM version bytes left unchanged, so that the next update writes the image "
                       "again.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Camera().eeprom.substr(15 * 2, 4), "0501");
}

TEST_F(EepromRecovery, ARunKilledDuringTheEepromIsRepairedByThePlainRunAfterIt)
{
    const std::string uninterrupted = UninterruptedEeprom();
    // A camera answering slowly enough on the accelerated clock that the
    // test sees the EEPROM phase go by.
    environment["CORVA_EMULATED_CAMERA"] =
        dir.Write("slow.json", R"({"cameras": [{"firmwareVersion": "2.6.5012", "latencyMs": 100}]})").string();
    const std::string original = Camera().eeprom;
    struct Moment {
        const char* what;
        // Whether the run has gone far enough to be killed.
        std::function<bool(StartedProgram&)> reached;
    };
    const std::vector<Moment> moments{
        {"early, a few bytes written",
         [&](StartedProgram&) {
             const auto changed = Changed(original);
             return changed && *changed >= 8;
         }},
        {"every byte but the version written",
         [](StartedProgram& program) {
             program.WaitForOutput("Info: Verifying EEPROM image data ...\n");
             return true;
         }},
    };
    for (const auto& moment : moments) {
        std::filesystem::remove(dir / "camera-state.json");
        {
            StartedProgram update(Command({"--silentupdate"}), environment);
            update.WaitForOutput("Info: Sending EEPROM image data ...\n");
            // Polls what the run leaves behind; the moment is the run's own.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!moment.reached(update) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            kill(update.Pid(), SIGKILL);
            EXPECT_EQ(update.Finish().status, -1) << moment.what;
        }
        const auto changed = Changed(original);
        ASSERT_TRUE(changed) << moment.what;
        EXPECT_GT(*changed, 0u) << moment.what;
        EXPECT_EQ(Camera().eeprom.substr(15 * 2, 4), "0501") << moment.what;

        const ProgramRun rerun = Run({"--silentupdate", "--json"});
        EXPECT_EQ(rerun.status, 0) << moment.what << "\n" << rerun.errors;
        EXPECT_NE(rerun.errors.find(kEepromOlder), std::string::npos) << moment.what << "\n" << rerun.errors;
        EXPECT_EQ(Document(rerun).at("outcome").at("reason"), "updated") << moment.what;
        EXPECT_EQ(Camera().eeprom, uninterrupted) << moment.what;
    }
}

TEST_F(EepromRecovery, AForcedRunOverAnEqualVersionKilledHalfwayIsRepairedByThePlainRunAfterIt)
{
    // The camera reports the image's EEPROM version over other bytes, and
    // answers slowly enough for the test to see its EEPROM change.
    environment["CORVA_EMULATED_CAMERA"] =
        dir.Write("equal.json", R"({"cameras": [{"firmwareVersion": "2.6.5012", "latencyMs": 100,
                                                 "eeprom": {"version": "1.6", "fill": "0x00"}}]})")
            .string();
    const ProgramRun uninterrupted = Run({"--silentupdate", "--force"});
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.errors;
    const std::string image = Camera().eeprom;
    std::filesystem::remove(dir / "camera-state.json");
    // Without --force the camera's equal version keeps it from the update.
    ASSERT_EQ(Run({"--silentupdate"}).status, 2);
    const std::string original = Camera().eeprom;
    {
        StartedProgram update(Command({"--silentupdate", "--force"}), environment);
        update.WaitForOutput("Info: Sending EEPROM image data ...\n");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            const auto changed = Changed(original);
            if ((changed && *changed >= 8) || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(update.Pid(), SIGKILL);
        EXPECT_EQ(update.Finish().status, -1);
    }
    // Minor 6, major 0 until the run ends: older than the image.
    EXPECT_EQ(Camera().eeprom.substr(15 * 2, 4), "0600");
    EXPECT_NE(Camera().eeprom, image);

    const ProgramRun rerun = Run({"--silentupdate", "--json"});
    EXPECT_EQ(rerun.status, 0) << rerun.errors;
    EXPECT_NE(rerun.errors.find("Info:     Device: Corva Camera\tVersion: 0.6\n"), std::string::npos) << rerun.errors;
    EXPECT_EQ(Document(rerun).at("outcome").at("reason"), "updated");
    EXPECT_EQ(Camera().eeprom, image);
}

} // namespace
