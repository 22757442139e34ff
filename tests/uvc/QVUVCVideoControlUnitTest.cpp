/*
 * Checks QVUVCVideoControlUnit, which wraps a QVCUVCInterface over a fake camera holding extension
 * units 8 and 6, by the exact control requests it sends. The size query's length depends on
 * selector and unit. Each read passes the caller's length and its own request code, and the
 * argument checks return codes without reaching the bus. GUID lookup and unit info come through
 * the wrapped interface.
 */
#include "FakeUsbDevice.h"

#include "uvc/QVUVCVideoControlUnit.h"

#include <gtest/gtest.h>

using corvane::test::Configuration;
using corvane::test::ExtensionUnit;
using corvane::test::FakeUsbDevice;
using corvane::test::InterfaceDescriptor;
using corvane::uvc::QVCUVCInterface;
using corvane::uvc::QVUVCVideoControlUnit;

namespace {

// A control unit over a fake device that outlives it (the opened interface
// given to the unit does not own the fake).
struct Fixture {
    FakeUsbDevice device;
    std::unique_ptr<QVUVCVideoControlUnit> unit;

    Fixture()
    {
        device.configuration = Configuration({InterfaceDescriptor(0, 14, 1),
                                              {13, 0x24, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1},
                                              ExtensionUnit(8, {0x05}),
                                              ExtensionUnit(6, {0x1C}, 1, 0xA0)});
        // The log is cleared after construction, so later checks see only the requests the test
        // makes.
        unit = std::make_unique<QVUVCVideoControlUnit>(std::make_unique<QVCUVCInterface>(&device));
        device.log.clear();
    }
};

TEST(QVUVCVideoControlUnit, SizeQueryAsksTwoBytesOnlyForSelectorsOneAndThreeOfUnitEight)
{
    struct Case {
        unsigned selector;
        int unit;
        const char* request;
    };
    // Only selectors 1 and 3 of unit 8 ask for 2 bytes, and every other pair asks for 4. The fake
    // copies just its two answer bytes, 20 00, so the length reads as 0x20 either way.
    for (const auto& c :
         {Case{1, 8, "A1 85 0100 0800 2"}, Case{3, 8, "A1 85 0300 0800 2"}, Case{2, 8, "A1 85 0200 0800 4"},
          Case{1, 6, "A1 85 0100 0600 4"}, Case{3, 6, "A1 85 0300 0600 4"}}) {
        Fixture f;
        f.device.answer = {0x20, 0x00};
        unsigned length = 0;
        EXPECT_EQ(f.unit->Get_UVCX_Property_Size(c.selector, &length, c.unit), 0u);
        EXPECT_EQ(length, 0x20u) << "a two-byte answer is its little-endian value";
        EXPECT_EQ(f.device.Requests(), std::vector<std::string>{c.request});
    }
}

TEST(QVUVCVideoControlUnit, ReadsPassTheCallersLengthAndRequestCode)
{
    using Read = std::uint32_t (QVUVCVideoControlUnit::*)(unsigned, unsigned*, void*, int);
    struct Case {
        Read read;
        const char* request;
    };
    // The getters differ only in bRequest, 81 to 87 without 85, which belongs to the size query.
    for (const auto& c : {Case{&QVUVCVideoControlUnit::Get_UVCX_Property, "A1 81 0500 0600 8"},
                          Case{&QVUVCVideoControlUnit::Get_Min_UVCX_Property, "A1 82 0500 0600 8"},
                          Case{&QVUVCVideoControlUnit::Get_Max_UVCX_Property, "A1 83 0500 0600 8"},
                          Case{&QVUVCVideoControlUnit::Get_RES_UVCX_Property, "A1 84 0500 0600 8"},
                          Case{&QVUVCVideoControlUnit::Get_Info_UVCX_Property, "A1 86 0500 0600 8"},
                          Case{&QVUVCVideoControlUnit::Get_Default_UVCX_Property, "A1 87 0500 0600 8"}}) {
        Fixture f;
        f.device.answer = {0x82, 1, 2};
        std::uint8_t buffer[8] = {};
        unsigned length = 8;
        // length goes in as 8 and stays 8 although the fake answers with 3 bytes.
        EXPECT_EQ(((*f.unit).*c.read)(5, &length, buffer, 6), 0u);
        EXPECT_EQ(length, 8u);
        EXPECT_EQ(buffer[0], 0x82);
        EXPECT_EQ(f.device.Requests(), std::vector<std::string>{c.request});

        // A unit of -1 returns 0xE00002C7, and a null length or buffer returns 8.
        EXPECT_EQ(((*f.unit).*c.read)(5, &length, buffer, -1), 0xE00002C7u);
        EXPECT_EQ(((*f.unit).*c.read)(5, nullptr, buffer, 6), 8u);
        EXPECT_EQ(((*f.unit).*c.read)(5, &length, nullptr, 6), 8u);
        EXPECT_EQ(f.device.Requests().size(), 1u) << "checks fail before the bus";
    }
}

TEST(QVUVCVideoControlUnit, WritesAndArgumentChecks)
{
    Fixture f;
    const std::uint8_t payload[4] = {1, 0, 0, 0};
    // Selector 17 and unit 9 become wValue 1100 and wIndex 0900, each in the high byte.
    EXPECT_EQ(f.unit->Set_UVCX_Property(17, 4, payload, 9), 0u);
    EXPECT_EQ(f.device.Requests(), std::vector<std::string>{"21 01 1100 0900 4"});
    EXPECT_EQ(f.unit->Set_UVCX_Property(17, 4, payload, -1), 0xE00002C7u);
    EXPECT_EQ(f.unit->Set_UVCX_Property(17, 4, nullptr, 9), 8u);
    unsigned length = 0;
    // The size query returns 8 for a null length but 17 for unit -1, unlike the reads, which
    // return 0xE00002C7 for that unit.
    EXPECT_EQ(f.unit->Get_UVCX_Property_Size(1, nullptr, 8), 8u);
    EXPECT_EQ(f.unit->Get_UVCX_Property_Size(1, &length, -1), 17u);
    EXPECT_EQ(f.device.Requests().size(), 1u);
}

TEST(QVUVCVideoControlUnit, BuildsItsOwnInterfaceOnTheSameDevice)
{
    Fixture f;
    // The upper-case GUID text built from seed 0xA0 resolves to unit 6, and both extension units
    // are seen.
    EXPECT_EQ(f.unit->GetUnitIDFromGUIDString("A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF"), 6);
    EXPECT_EQ(f.unit->getExtensionUnitInfo().count, 2);
}

} // namespace
