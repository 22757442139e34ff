/*
 * Runs BCDReader's release-number lookup against an emulated host holding one camera, and shows
 * that its hub queries find nothing there. A product no camera on the host has still returns true,
 * with zero as the release number. The hub queries return false or zero and leave their out
 * parameter as it was.
 */
#include "util/BCDReader.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/usb/UsbHost.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::util::BCDReader;

TEST(BCDReader, ReleaseNumberOfTheFirstMatchingDeviceOrZero)
{
    CameraProfile profile;
    profile.releaseNumber = 0x0217;
    ScopedHost scope(std::make_shared<EmulatedUsbHost>(
        std::vector<std::shared_ptr<VirtualCamera>>{std::make_shared<VirtualCamera>(profile)}));
    // The sentinel 0xFFFF shows that each call really wrote bcd, including the zero written for
    // the recovery product.
    unsigned short bcd = 0xFFFF;
    EXPECT_TRUE(BCDReader::GetBCDDevice({kCorvaVendorId, kCameraProductId}, bcd));
    EXPECT_EQ(bcd, 0x0217);
    bcd = 0xFFFF;
    EXPECT_TRUE(BCDReader::GetBCDDevice({kCorvaVendorId, kCameraRecoveryProductId}, bcd));
    EXPECT_EQ(bcd, 0);
}

TEST(BCDReader, HubQueriesFindNothing)
{
    // bcd starts at 7 and is checked again at the end, proving the hub queries never write it.
    unsigned short bcd = 7;
    EXPECT_FALSE(BCDReader::IsHubPresent(kCorvaVendorId, kCameraProductId));
    EXPECT_EQ(BCDReader::EnumerateHub(kCorvaVendorId, kCameraProductId), 0u);
    EXPECT_FALSE(BCDReader::EnumerateHubPorts(0, 1, 2, 3, bcd));
    EXPECT_FALSE(BCDReader::GetBcdFromHubPorts(0, kCorvaVendorId, kCameraProductId, bcd));
    EXPECT_EQ(bcd, 7);
}
