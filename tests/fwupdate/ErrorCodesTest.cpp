/*
 * Checks the table that maps error codes to string keys. A helper looks a code up and returns an
 * empty key when it has no entry. The table must be sorted without duplicates and cover each code
 * of the two ranges. The codes the engine sets must have their exact keys, and codes next to or
 * between the ranges must have none.
 */
#include "fwupdate/ErrorCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace {

using namespace corvane::fwupdate;

// Linear search on the code member; an absent code gives an empty view, which is how the tests
// check that a code has no key.
std::string_view KeyOf(int code)
{
    const auto* entry = std::ranges::find(kErrorCodeKeys, code, &ErrorCodeKey::code);
    return entry == kErrorCodeKeys.end() ? std::string_view{} : entry->key;
}

TEST(ErrorCodes, EveryCodeOfTheTwoRangesHasOneKeyInCodeOrder)
{
    // The two loops below find 32 codes in 100–131 and 9 in 212–220, 41 in all, so four of the 45
    // entries lie outside those ranges.
    EXPECT_EQ(kErrorCodeKeys.size(), 45u);
    // Strictly increasing: sorted, and no code twice.
    EXPECT_EQ(std::ranges::adjacent_find(kErrorCodeKeys, std::ranges::greater_equal{}, &ErrorCodeKey::code),
              kErrorCodeKeys.end());
    for (int code = 100; code <= 131; ++code)
        EXPECT_TRUE(KeyOf(code).starts_with("IDS_ERROR_")) << code;
    for (int code = 212; code <= 220; ++code)
        EXPECT_TRUE(KeyOf(code).starts_with("IDS_UPDATE_ERROR_")) << code;
}

TEST(ErrorCodes, KeysOfTheCodesSetByTheEngine)
{
    EXPECT_EQ(KeyOf(kErrorNoEnabledUpdates), "IDS_ERROR_NO_ENABLED_UPDATES");
    EXPECT_EQ(KeyOf(kErrorMultipleDeviceFail), "IDS_ERROR_MULTIPLE_DEVICE_FAIL");
    EXPECT_EQ(KeyOf(kErrorHostBatteryLevel), "IDS_HOST_BATTERY_LEVEL");
    EXPECT_EQ(KeyOf(kErrorCameraNotBack), "IDS_ERROR_CAMERA_NOT_BACK");
    // Both codes lie in 100–131, so this only passes if they share one key that is not empty.
    EXPECT_EQ(KeyOf(116), KeyOf(118));
    for (int code : {kNoError, 99, 132, 211, 221, 222, 224, 225, kErrorMiracastRetryable, 230})
        EXPECT_TRUE(KeyOf(code).empty()) << code;
}

} // namespace
