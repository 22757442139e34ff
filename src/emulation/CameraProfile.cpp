/*
 * Reads a JSON profile of virtual cameras into CameraProfile values and refuses anything it does
 * not know. ParseProfile parses the text, checks the top-level keys and the number of cameras,
 * then builds each camera with ReadCamera. ReadCamera starts from the default CameraProfile and
 * overwrites only the keys that are present, handing the nested "eeprom" and "faults" objects to
 * ReadEeprom and ReadFaults. Every number passes through ReadNumber, which takes an unsigned JSON
 * number or hexadecimal text and checks an upper bound. Each reader throws std::runtime_error with
 * the reason, and LoadProfile reads a bounded file and passes its text to ParseProfile.
 */
#include "emulation/CameraProfile.h"

#include "platform/files/RegularFile.h"
#include "product/CameraImages.h"
#include "product/UsbIds.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

namespace corvane::emulation {

using nlohmann::json;

namespace {

// Keys are checked only against the allowed set, so any key may be left out, but a misspelt key is
// refused rather than silently ignored.
void CheckKeys(const json& object, const std::set<std::string>& allowed, const std::string& what)
{
    if (!object.is_object())
        throw std::runtime_error(what + " must be an object");
    for (const auto& item : object.items()) {
        if (!allowed.count(item.key()))
            throw std::runtime_error("unknown key \"" + item.key() + "\" in " + what);
    }
}

// A number, or a hexadecimal text with or without "0x".
std::uint32_t ReadNumber(const json& value, const std::string& key, std::uint32_t max)
{
    std::uint64_t number = 0;
    // Only unsigned JSON numbers are accepted here: a negative or fractional number falls through
    // to the last branch and is refused.
    if (value.is_number_unsigned()) {
        number = value.get<std::uint64_t>();
    } else if (value.is_string()) {
        std::string text = value.get<std::string>();
        // The prefix is stripped before parsing, so "0x1F", "0X1F" and "1F" all give 31.
        if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
            text = text.substr(2);
        std::size_t used = 0;
        // stoull throws when there are no digits or the value overflows 64 bits; both cases end up
        // in the "not hexadecimal" error below.
        try {
            number = std::stoull(text, &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        // A bare "0x" leaves empty text, and trailing characters such as "1Fz" leave used short of
        // the size; both are refused.
        if (text.empty() || used != text.size())
            throw std::runtime_error("\"" + key + "\" is not a hexadecimal number");
    } else {
        throw std::runtime_error("\"" + key + "\" must be a number or a hexadecimal text");
    }
    // The bound applies to both forms: "0x10000" and 65536 are both out of range when max is
    // 0xFFFF.
    if (number > max)
        throw std::runtime_error("\"" + key + "\" is out of range");
    return static_cast<std::uint32_t>(number);
}

// An absent key leaves the target at its default. Each caller passes a max that fits T, so the
// cast loses nothing.
template <typename T>
void Read(const json& object, const char* key, T& target, std::uint32_t max)
{
    if (object.contains(key))
        target = static_cast<T>(ReadNumber(object.at(key), key, max));
}

// An absent key leaves the default text, but a present key that is not a string is an error rather
// than being ignored.
void ReadText(const json& object, const char* key, std::string& target)
{
    if (!object.contains(key))
        return;
    if (!object.at(key).is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    target = object.at(key).get<std::string>();
}

void ReadMilliseconds(const json& object, const char* key, std::chrono::milliseconds& target)
{
    // The cap is one day, 86,400,000 ms. For example, "latencyMs": 1500 gives 1.5 s.
    if (object.contains(key))
        target = std::chrono::milliseconds(ReadNumber(object.at(key), key, 24u * 3600 * 1000));
}

void ReadCount(const json& object, const char* key, std::optional<std::uint32_t>& target)
{
    if (object.contains(key)) {
        target = ReadNumber(object.at(key), key, 0xFFFFFFFF);
        // Zero is refused because these counts number requests and pieces from 1, so a 0 could
        // never trigger.
        if (*target == 0)
            throw std::runtime_error(std::string("\"") + key + "\" counts from 1");
    }
}

std::set<std::uint16_t> ReadAddresses(const json& object, const char* key)
{
    // An absent key gives an empty set, so a fault list that is left out means no address.
    // Duplicate addresses collapse into one.
    std::set<std::uint16_t> addresses;
    if (!object.contains(key))
        return addresses;
    if (!object.at(key).is_array())
        throw std::runtime_error(std::string("\"") + key + "\" must be a list of addresses");
    for (const auto& value : object.at(key))
        addresses.insert(static_cast<std::uint16_t>(ReadNumber(value, key, 0xFFFF)));
    return addresses;
}

// Only JSON true and false are accepted; 1 or "true" is refused.
void ReadSwitch(const json& object, const char* key, bool& target)
{
    if (!object.contains(key))
        return;
    if (!object.at(key).is_boolean())
        throw std::runtime_error(std::string("\"") + key + "\" must be true or false");
    target = object.at(key).get<bool>();
}

CameraFaults ReadFaults(const json& object)
{
    CheckKeys(object,
              {"rejectInitiate", "stallAtRequest", "unplugAtRequest", "stallAtPiece", "unplugAtPiece", "finalize",
               "failingStatusReads", "eepromFailOnce", "eepromFailAlways", "eepromLostOnce", "eepromLostAlways",
               "eepromReadsEmpty", "eepromUnreadableOnce", "staysGoneAfterReboot", "bootsOldFirmware"},
              "\"faults\"");
    // The faults start from CameraFaults defaults, so leaving the whole "faults" object out and
    // giving it empty mean the same.
    CameraFaults faults;
    ReadSwitch(object, "rejectInitiate", faults.rejectInitiate);
    ReadSwitch(object, "eepromReadsEmpty", faults.eepromReadsEmpty);
    ReadSwitch(object, "staysGoneAfterReboot", faults.staysGoneAfterReboot);
    ReadSwitch(object, "bootsOldFirmware", faults.bootsOldFirmware);
    ReadCount(object, "stallAtRequest", faults.stallAtRequest);
    ReadCount(object, "unplugAtRequest", faults.unplugAtRequest);
    ReadCount(object, "stallAtPiece", faults.stallAtPiece);
    ReadCount(object, "unplugAtPiece", faults.unplugAtPiece);
    // With no "finalize" key the text stays "done", which selects FinalizeOutcome::Done.
    std::string finalize = "done";
    ReadText(object, "finalize", finalize);
    if (finalize == "done")
        faults.finalize = FinalizeOutcome::Done;
    else if (finalize == "failed")
        faults.finalize = FinalizeOutcome::Failed;
    else if (finalize == "neverDone")
        faults.finalize = FinalizeOutcome::NeverDone;
    else
        throw std::runtime_error("\"finalize\" must be \"done\", \"failed\" or \"neverDone\"");
    Read(object, "failingStatusReads", faults.failingStatusReads, 0xFFFFFFFF);
    faults.eepromFailOnce = ReadAddresses(object, "eepromFailOnce");
    faults.eepromFailAlways = ReadAddresses(object, "eepromFailAlways");
    faults.eepromLostOnce = ReadAddresses(object, "eepromLostOnce");
    faults.eepromLostAlways = ReadAddresses(object, "eepromLostAlways");
    faults.eepromUnreadableOnce = ReadAddresses(object, "eepromUnreadableOnce");
    return faults;
}

std::vector<std::uint8_t> ReadEeprom(const json& object)
{
    CheckKeys(object, {"version", "signature", "brand", "fill", "changed"}, "\"eeprom\"");
    // These defaults describe a valid version 1.5 EEPROM with brand 0xBB and a 0xFF fill.
    std::uint16_t signature = 0xAA55;
    std::uint8_t brand = 0xBB;
    std::optional<std::uint8_t> fill = 0xFF;
    std::string version = "1.5";
    Read(object, "signature", signature, 0xFFFF);
    Read(object, "brand", brand, 0xFF);
    // The text "pattern" clears fill so that MakeEeprom uses the pattern of the shipped image. Any
    // other value goes through Read, which is safe to dereference because fill still holds 0xFF
    // here.
    if (object.contains("fill") && object.at("fill") == "pattern")
        fill.reset();
    else
        Read(object, "fill", *fill, 0xFF);
    ReadText(object, "version", version);
    unsigned major = 0;
    unsigned minor = 0;
    char rest = 0;
    // The trailing %c catches anything after the minor number: "1.5" converts 2 fields, "1.5b"
    // converts 3 and is refused, and "1" converts 1 and is refused.
    if (std::sscanf(version.c_str(), "%u.%u%c", &major, &minor, &rest) != 2 || major > 255 || minor > 255)
        throw std::runtime_error("\"version\" of \"eeprom\" must be \"major.minor\"");
    auto eeprom =
        MakeEeprom(signature, static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor), brand, fill);
    // Each listed byte is inverted so that it is sure to differ from what MakeEeprom wrote; for
    // example, 0xFF becomes 0x00.
    for (const auto address : ReadAddresses(object, "changed"))
        eeprom[address] = static_cast<std::uint8_t>(~eeprom[address]);
    return eeprom;
}

CameraProfile ReadCamera(const json& object)
{
    CheckKeys(object,
              {"vendorId", "productId", "recoveryProductId", "releaseNumber", "manufacturer", "productName",
               "serialNumber", "bus", "ports", "firmwareVersion", "eeprom", "latencyMs", "rebootDelayMs", "finalizeMs",
               "formats", "frameSizes", "faults"},
              "a camera");
    // The camera starts as CameraProfile(), so every key left out keeps that default.
    CameraProfile camera;
    Read(object, "vendorId", camera.vendorId, 0xFFFF);
    Read(object, "productId", camera.productId, 0xFFFF);
    Read(object, "recoveryProductId", camera.recoveryProductId, 0xFFFF);
    Read(object, "releaseNumber", camera.releaseNumber, 0xFFFF);
    ReadText(object, "manufacturer", camera.manufacturer);
    ReadText(object, "productName", camera.productName);
    ReadText(object, "serialNumber", camera.serialNumber);
    Read(object, "bus", camera.bus, 0xFF);
    // A present list replaces the default port {1} entirely: at most 6 entries, each from 0 to 15,
    // and an empty list leaves no ports.
    if (object.contains("ports")) {
        const auto& ports = object.at("ports");
        if (!ports.is_array() || ports.size() > 6)
            throw std::runtime_error("\"ports\" must be a list of at most 6 port numbers");
        camera.ports.clear();
        for (const auto& port : ports)
            camera.ports.push_back(static_cast<std::uint8_t>(ReadNumber(port, "ports", 15)));
    }
    if (object.contains("firmwareVersion")) {
        std::string text;
        ReadText(object, "firmwareVersion", text);
        const auto version = FirmwareVersion::Parse(text);
        if (!version)
            throw std::runtime_error("\"firmwareVersion\" must be \"major.minor.build\"");
        camera.firmware = *version;
    }
    // A present "eeprom" object rebuilds the whole image; it does not patch the default one.
    if (object.contains("eeprom"))
        camera.eeprom = ReadEeprom(object.at("eeprom"));
    ReadMilliseconds(object, "latencyMs", camera.latency);
    ReadMilliseconds(object, "rebootDelayMs", camera.rebootDelay);
    ReadMilliseconds(object, "finalizeMs", camera.finalizeDuration);
    Read(object, "formats", camera.streaming.formats, 0xFF);
    Read(object, "frameSizes", camera.streaming.frameSizes, 0xFF);
    // This is checked after both fields are read, so an absent field keeps its default of 1 and
    // only an explicit 0 is refused.
    if (camera.streaming.formats == 0 || camera.streaming.frameSizes == 0)
        throw std::runtime_error("\"formats\" and \"frameSizes\" count from 1");
    // This is where the limit that ConfigurationDescriptor relies on is enforced, so no camera is
    // built with formats it cannot describe.
    if (ConfigurationLength(camera.streaming) > 0xFFFF)
        throw std::runtime_error("\"formats\" and \"frameSizes\" make a configuration descriptor longer than "
                                 "65535 bytes");
    if (object.contains("faults"))
        camera.faults = ReadFaults(object.at("faults"));
    return camera;
}

} // namespace

std::optional<FirmwareVersion> FirmwareVersion::Parse(const std::string& text)
{
    // There must be exactly 3 conversions: "2.5.4660" passes, "2.5" gives 2, and "2.5.4660x" gives
    // 4. The check on the first character refuses text that %u would otherwise accept, such as "
    // 2.5.1" or "-1.0.0".
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &build, &rest) != 3 || major > 0xFF || minor > 0xFF ||
        build > 0xFFFF || text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    return FirmwareVersion{static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                           static_cast<std::uint16_t>(build)};
}

std::string FirmwareVersion::ToString() const
{
    // The uint8_t fields are promoted to int, so digits are printed rather than characters. {2, 5,
    // 4660} gives "2.5.4660", a form Parse reads back.
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

// The product's own identifiers and signature are used, with EEPROM version 1.5, brand 0xBB and
// the default 0xFF fill.
CameraProfile::CameraProfile()
    : vendorId(product::kCorvaVendorId), productId(product::kCameraProductId),
      recoveryProductId(product::kCameraRecoveryProductId), eeprom(MakeEeprom(product::kEepromSignature, 1, 5, 0xBB))
{
}

std::vector<std::uint8_t> MakeEeprom(std::uint16_t signature, std::uint8_t major, std::uint8_t minor,
                                     std::uint8_t brand, std::optional<std::uint8_t> fill)
{
    // The EEPROM size is always kEepromSize; only the signature, version, brand and fill vary.
    return product::EepromBytes({signature, major, minor, kEepromSize, brand}, fill);
}

std::vector<CameraProfile> ParseProfile(const std::string& text)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        // A number too large for a double is refused as out of range, not as
        // a parse error.
        throw std::runtime_error(std::string("not valid JSON: ") + error.what());
    }
    // "description" is allowed so that a profile can document itself, but it is never read.
    CheckKeys(document, {"cameras", "description"}, "the profile");
    if (!document.contains("cameras") || !document.at("cameras").is_array())
        throw std::runtime_error("the profile needs a \"cameras\" list");
    // Refused before any camera is made: each holds a whole EEPROM.
    if (const std::size_t declared = document.at("cameras").size(); declared > kMaxProfileCameras)
        throw std::runtime_error("a profile declares at most " + std::to_string(kMaxProfileCameras) + " cameras, not " +
                                 std::to_string(declared));
    std::vector<CameraProfile> cameras;
    std::set<std::string> serials;
    // Serial numbers also key the saved states in CameraStateFile, so each camera must have its
    // own. Two cameras that both leave out "serialNumber" share the default and are refused.
    for (const auto& object : document.at("cameras")) {
        cameras.push_back(ReadCamera(object));
        if (!serials.insert(cameras.back().serialNumber).second)
            throw std::runtime_error("two cameras with the serial number \"" + cameras.back().serialNumber + "\"");
    }
    return cameras;
}

std::vector<CameraProfile> LoadProfile(const std::filesystem::path& path)
{
    // Links are followed and the text is capped at kProfileLimit. An empty optional is reported as
    // a missing file.
    const auto text = platform::ReadRegularFile(path, platform::FollowLinks::Yes, kProfileLimit);
    if (!text)
        throw std::runtime_error("no such file");
    return ParseProfile(*text);
}

} // namespace corvane::emulation
