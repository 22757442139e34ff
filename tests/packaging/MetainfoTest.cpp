/*
 * Loads the AppStream metainfo file from the source tree with pugixml and checks its id and
 * launchable. It also requires the provided modaliases to be exactly those built from the vendor
 * id and each of the two camera product ids, in any order.
 */
#include "product/UsbIds.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace product = corvane::product;

namespace {

// The kernel's modalias of a USB device: uppercase hexadecimal ids, then the
// release number and the rest, matched by the wildcard.
std::string Modalias(std::uint16_t vendor, std::uint16_t product)
{
    // The five-character prefix, eight hex digits, 'p' and "d*" need 17 bytes with the terminator;
    // vendor 0x0abc and product 0x1234 give "usb:v0ABCp1234d*".
    char text[32];
    std::snprintf(text, sizeof text, "usb:v%04Xp%04Xd*", vendor, product);
    return text;
}

} // namespace

TEST(Metainfo, ProvidesTheModaliasesOfTheCameraAndItsRecoveryId)
{
    pugi::xml_document document;
    const auto path = CORVA_SOURCE_DIR "/packaging/desktop/com.corva.fwupdate.metainfo.xml";
    ASSERT_TRUE(document.load_file(path)) << path;
    const auto component = document.child("component");
    EXPECT_STREQ(component.child_value("id"), "com.corva.fwupdate");
    EXPECT_STREQ(component.child_value("launchable"), "com.corva.fwupdate.desktop");

    // A set, so the order of entries in the file does not matter, while a missing, extra or
    // misspelt one fails the comparison.
    std::set<std::string> modaliases;
    for (const auto node : component.child("provides").children("modalias"))
        modaliases.insert(node.child_value());
    const std::set<std::string> expected = {
        Modalias(product::kCorvaVendorId, product::kCameraProductId),
        Modalias(product::kCorvaVendorId, product::kCameraRecoveryProductId),
    };
    EXPECT_EQ(modaliases, expected);
}
