// What the emulated camera's state file holds when a run is killed.
#include "Frontends/common/ProgramFixture.h"
#include "emulation/CameraStateJson.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::emulation::ParseCameraStates;
using corvane::test::EmulatedProgram;
using corvane::test::ReadFile;
using corvane::test::StartedProgram;
using Bytes = std::vector<std::uint8_t>;

struct Held {
    std::string firmware;
    Bytes eeprom;
};

class CameraState : public EmulatedProgram {
protected:
    // What the state file holds now; nothing before it is first written.
    std::optional<Held> Read() const
    {
        std::ifstream in(dir / "camera-state.json", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.empty())
            return std::nullopt;
        const auto states = ParseCameraStates(text);
        const auto& camera = states.begin()->second;
        return Held{camera.firmware.ToString(), camera.eeprom};
    }

    std::string Text() const { return ReadFile((dir / "camera-state.json").string()); }
};

std::size_t Differing(const Bytes& a, const Bytes& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

TEST_F(CameraState, ARunKilledDuringTheEepromLeavesItHalfWritten)
{
    // Slow enough to catch the EEPROM bytes on their way.
    environment["CORVA_TIME_SCALE"] = "20";
    std::optional<Held> before;
    std::optional<Held> killed;
    {
        StartedProgram update(Command({"--silentupdate"}), environment);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!killed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto held = Read();
            // First written when the new firmware is finalized, before any
            // EEPROM byte.
            if (!held)
                continue;
            if (!before)
                before = held;
            if (Differing(held->eeprom, before->eeprom) >= 8) {
                kill(update.Pid(), SIGKILL);
                killed = Read();
            }
        }
        ASSERT_TRUE(killed) << "the EEPROM was never seen changing";
        EXPECT_EQ(update.Finish().status, -1);
    }
    EXPECT_EQ(before->firmware, "2.6.5012");
    EXPECT_EQ(killed->firmware, "2.6.5012");

    // The listing shows the camera as the killed run left it, and writes nothing.
    const std::string saved = Text();
    const auto listing = Run({"--versioninfo"});
    EXPECT_EQ(listing.status, 0) << listing.output << listing.errors;
    EXPECT_NE(listing.output.find("Device: Corva Camera\tVersion: 2.6.5012\n"), std::string::npos) << listing.output;
    const std::string eepromVersion =
        std::to_string(killed->eeprom[16]) + "." + std::to_string(killed->eeprom[15]) + "\n";
    EXPECT_NE(listing.output.find("Device: Corva Camera\tVersion: " + eepromVersion), std::string::npos)
        << listing.output;
    EXPECT_EQ(Text(), saved);

    // Half of what a finished update writes.
    ASSERT_EQ(Run({"--silentupdate", "--force"}).status, 0);
    const auto finished = Read();
    EXPECT_GT(Differing(killed->eeprom, before->eeprom), 0u);
    EXPECT_GT(Differing(killed->eeprom, finished->eeprom), 0u);
}

} // namespace
