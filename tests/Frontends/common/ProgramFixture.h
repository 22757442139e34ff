#pragma once

#include "emulation/CameraStateJson.h"
#include "emulation/EmulatedEnvironment.h"
#include "support/LogText.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvane::test {

// The corva-fwupdate program as a fleet job runs it: against the emulated
// camera in accelerated time, with a private camera state, log folder and
// power-supply tree, and without a display.
class EmulatedProgram : public testing::Test {
protected:
    EmulatedProgram()
    {
        environment = {
            {"CORVA_USB_BACKEND", "emulated"},
            {"CORVA_EMULATED_CAMERA", "camera-outdated"},
            {"CORVA_EMULATED_STATE", (dir / "camera-state.json").string()},
            {"CORVA_TIME_SCALE", "50"},
            {"CORVA_LOG_DIR", (dir / "log").string()},
            {"CORVA_HISTORY_DIR", (dir / "history").string()},
            {"XDG_STATE_HOME", (dir / "state").string()},
            {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
            {"CORVA_POWER_SUPPLY_DIR", (dir / "no-power-supplies").string()},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
        };
    }

    static std::vector<std::string> Command(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), CORVA_PROGRAM);
        return arguments;
    }

    ProgramRun Run(std::vector<std::string> arguments)
    {
        return RunProgram(Command(std::move(arguments)), environment);
    }

    // The errors of a --json document against the schema the bundle ships,
    // one line each with the path to the field; empty when it holds.
    std::string SchemaErrors(const nlohmann::json& document) const
    {
        // Validates with python3-jsonschema, under the draft the schema names.
        static const char* const kValidator = R"(
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
validator = jsonschema.validators.validator_for(schema)
validator.check_schema(schema)
errors = sorted(validator(schema).iter_errors(json.load(open(sys.argv[2]))), key=str)
for error in errors:
    print("/".join(map(str, error.absolute_path)) + ": " + error.message)
sys.exit(1 if errors else 0)
)";
        const std::string schema = std::string(CORVA_STAGED_BUNDLE) + "/Resources/corva-fwupdate-report.schema.json";
        const auto path = dir.Write("document.json", document.dump());
        const ProgramRun check = RunProgram({"/usr/bin/env", "python3", "-c", kValidator, schema, path.string()}, {});
        EXPECT_TRUE(check.status == 0 || check.status == 1) << check.errors;
        return check.output + check.errors;
    }

    // The run's standard output as one --json document, checked against the
    // schema.
    nlohmann::json Document(const ProgramRun& run) const
    {
        EXPECT_TRUE(run.output.starts_with("{\n") && run.output.ends_with("\n}\n")) << run.output << run.errors;
        const auto document = nlohmann::json::parse(run.output, nullptr, false);
        EXPECT_FALSE(document.is_discarded()) << run.output;
        if (!document.is_discarded()) {
            EXPECT_EQ(SchemaErrors(document), "");
        }
        return document;
    }

    // A bundle of the test's own, made of links to the staged bundle's files,
    // so that a test can replace any of them.
    void UseLinkedBundle()
    {
        const std::filesystem::path staged = CORVA_STAGED_BUNDLE;
        std::filesystem::create_directories(dir / "bundle" / "Resources");
        std::filesystem::create_symlink(staged / "Info.plist", dir / "bundle" / "Info.plist");
        for (const auto& entry : std::filesystem::directory_iterator(staged / "Resources"))
            std::filesystem::create_symlink(entry.path(), dir / "bundle" / "Resources" / entry.path().filename());
        environment["CORVA_BUNDLE_DIR"] = (dir / "bundle").string();
    }

    std::string LogFile() const { return MaskTimestamps(ReadFile((dir / "log" / "LogFile.log").string())); }

    // What the emulated camera holds, as its state file keeps it: the
    // profile's camera until a run changes it.
    struct CameraState {
        std::string firmware;
        std::string eeprom;
        bool operator==(const CameraState&) const = default;
    };
    CameraState Camera() const
    {
        const auto path = dir / "camera-state.json";
        if (!std::filesystem::exists(path)) {
            const auto camera =
                emulation::LoadProfile(*emulation::ResolveProfile(*environment.at("CORVA_EMULATED_CAMERA"))).at(0);
            std::string eeprom;
            for (const auto byte : camera.eeprom)
                eeprom += emulation::HexByte(byte);
            return {camera.firmware.ToString(), eeprom};
        }
        std::ifstream in(path);
        const auto cameras = nlohmann::json::parse(in).at("cameras");
        const auto& camera = cameras.begin().value();
        return {camera.at("firmwareVersion").get<std::string>(), camera.at("eeprom").get<std::string>()};
    }

    TempDir dir;
    Environment environment;
};

} // namespace corvane::test
