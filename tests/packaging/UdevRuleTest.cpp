/*
 * Checks the udev rule parser on hand-written text, both what it reads and what it refuses, then
 * parses the shipped camera rules file with it. Each shipped rule must match a USB device by
 * vendor and product id, and together the rules must cover exactly the camera and its recovery id.
 * Each rule must carry the systemd and uaccess tags and start the prompt unit in the user's
 * service manager, and the file must sort before the seat rule.
 */
#include "packaging/UdevRules.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

using corvane::test::ParseUdevRules;
using corvane::test::UdevKey;
using corvane::test::UdevRule;
namespace product = corvane::product;

namespace {

const std::filesystem::path kRuleFile = CORVA_SOURCE_DIR "/packaging/udev/70-corva-camera.rules";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    // A file that cannot be opened yields an empty string, which parses to no rules, so the tests
    // below fail on their comparisons rather than on the read.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the first key with this name and attribute; the empty default matches only keys written
// without braces.
const UdevKey* Find(const UdevRule& rule, std::string_view name, std::string_view attribute = "")
{
    for (const auto& key : rule) {
        if (key.name == name && key.attribute == attribute)
            return &key;
    }
    return nullptr;
}

// sysfs writes USB ids as four lowercase hexadecimal digits; a rule with
// another spelling never matches.
std::string SysfsId(std::uint16_t id)
{
    // Four digits and the terminator; a 16-bit id never needs more, so 0x0abc becomes "0abc".
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

} // namespace

TEST(UdevRules, ReadsKeysOperatorsAttributesAndContinuedLines)
{
    // The continued line joins the next into one rule of four keys. Spaces around an operator and
    // a missing space after a comma are accepted, and an escaped quote inside a value is kept as a
    // plain quote.
    const auto rules = ParseUdevRules("# comment\n"
                                      "\n"
                                      "SUBSYSTEM==\"usb\", ATTR{idVendor} != \"5c0a\", \\\n"
                                      "  TAG+=\"uaccess\",MODE=\"0660\"\n"
                                      "KERNEL==\"a\\\"b\", RUN+=\"/bin/true\"\n");
    ASSERT_EQ(rules.size(), 2u);
    ASSERT_EQ(rules[0].size(), 4u);
    EXPECT_EQ(rules[0][1].name, "ATTR");
    EXPECT_EQ(rules[0][1].attribute, "idVendor");
    EXPECT_EQ(rules[0][1].op, "!=");
    EXPECT_EQ(rules[0][1].value, "5c0a");
    EXPECT_EQ(rules[0][2].op, "+=");
    EXPECT_EQ(rules[0][3].value, "0660");
    EXPECT_EQ(rules[1][0].value, "a\"b");
}

TEST(UdevRules, RefusesWhatUdevRefuses)
{
    // Each case pairs a rule with a fragment the thrown message must contain, so a reworded
    // message must keep that fragment.
    const std::pair<const char*, const char*> cases[] = {
        {"SUBSYSTEMS=\"usb\"", "cannot be assigned"},
        {"MODE==\"0660\"", "cannot be matched"},
        {"SUBSYSTEM==\"usb\" TAG+=\"uaccess\"", "comma"},
        {"TAG+=uaccess", "double quotes"},
        {"TAG+=\"uaccess", "unterminated value"},
        {"SUBSYSTEMZ==\"usb\"", "unknown key"},
        {"subsystem==\"usb\"", "unknown key"},
        {"ATTR==\"5c0a\"", "needs an attribute"},
        {"ATTR{idVendor==\"5c0a\"", "unterminated attribute"},
        {"SUBSYSTEM{usb}==\"usb\"", "takes no attribute"},
        {"ENV{}==\"usb_device\"", "empty attribute"},
        {"SUBSYSTEM \"usb\"", "no operator"},
        {"SUBSYSTEM==\"usb\", \\", "continued past the end"},
    };
    for (const auto& [text, fault] : cases) {
        try {
            // A case that parses without throwing is reported as accepted and the loop goes on to
            // the next case.
            ParseUdevRules(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << text << ": " << error.what();
        }
    }
}

TEST(UdevRules, TheShippedRuleGivesTheSeatUserTheCameraAndItsRecoveryId)
{
    std::vector<UdevRule> rules;
    // ASSERT_NO_THROW turns a parse error into a test failure that shows the message and the file.
    ASSERT_NO_THROW(rules = ParseUdevRules(ReadFile(kRuleFile))) << kRuleFile;

    std::set<std::pair<std::string, std::string>> ids;
    for (const auto& rule : rules) {
        const UdevKey* subsystem = Find(rule, "SUBSYSTEM");
        const UdevKey* type = Find(rule, "ENV", "DEVTYPE");
        const UdevKey* vendor = Find(rule, "ATTR", "idVendor");
        const UdevKey* product = Find(rule, "ATTR", "idProduct");
        // Every rule, not just one, must match on subsystem, device type, vendor and product, so a
        // rule added for anything else fails here.
        ASSERT_TRUE(subsystem && type && vendor && product);
        EXPECT_EQ(subsystem->op + subsystem->value, "==usb");
        EXPECT_EQ(type->op + type->value, "==usb_device");
        EXPECT_EQ(vendor->op, "==");
        EXPECT_EQ(product->op, "==");
        // A set collapses a rule repeated for the same ids, and the comparison below requires
        // exactly the two ids in sysfs spelling.
        ids.emplace(vendor->value, product->value);
    }
    const std::set<std::pair<std::string, std::string>> expected = {
        {SysfsId(product::kCorvaVendorId), SysfsId(product::kCameraProductId)},
        {SysfsId(product::kCorvaVendorId), SysfsId(product::kCameraRecoveryProductId)},
    };
    EXPECT_EQ(ids, expected);
}

// Access for the user at the seat, and the prompt started in the user's
// service manager, which needs the camera to be a device unit, for the place
// of the camera plugged in (the kernel's name of the device, "1-4.2").
TEST(UdevRules, TheShippedRuleTagsTheCameraAndStartsThePromptForTheUser)
{
    const auto rules = ParseUdevRules(ReadFile(kRuleFile));
    ASSERT_FALSE(rules.empty());
    for (const auto& rule : rules) {
        // A multiset, so a tag added twice also fails the comparison.
        std::multiset<std::string> tags;
        std::vector<std::string> userWants;
        for (const auto& key : rule) {
            if (key.name == "TAG") {
                EXPECT_EQ(key.op, "+=");
                tags.insert(key.value);
            }
            if (key.name == "ENV" && key.attribute == "SYSTEMD_USER_WANTS")
                userWants.push_back(key.op + key.value);
        }
        EXPECT_EQ(tags, (std::multiset<std::string>{"systemd", "uaccess"}));
        // Exactly one SYSTEMD_USER_WANTS entry per rule, appended with +=, naming the template
        // instantiated with udev's kernel name.
        EXPECT_EQ(userWants, std::vector<std::string>{"+=corva-fwupdate-prompt@%k.service"});
    }
    // The unit it names is shipped.
    EXPECT_TRUE(std::filesystem::exists(CORVA_SOURCE_DIR "/packaging/systemd/corva-fwupdate-prompt@.service.in"));
}

TEST(UdevRules, TheShippedRuleComesBeforeTheSeatRuleThatAppliesItsTag)
{
    // udev reads rules files in the lexical order of their names, so a plain string comparison of
    // the names checks the order.
    EXPECT_LT(kRuleFile.filename().string(), "73-seat-late.rules");
}
