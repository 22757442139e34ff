/*
 * Tests nullable: it starts absent with value-initialized storage, and get() throws runtime_error
 * with a fixed message on both the const and non-const paths. Assignment makes the value present.
 * get() returns a reference that writes into the storage. clear() only marks the value absent, and
 * false is held as a present value.
 */
#include "util/nullable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using corvane::util::nullable;

TEST(Nullable, StartsAbsentAndGetThrows)
{
    nullable<int> value;
    EXPECT_TRUE(value.isNull);
    // The storage of an absent nullable<int> is value-initialized to 0.
    EXPECT_EQ(value.value, 0);
    try {
        value.get();
        FAIL() << "get() on an absent value must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Attempt to get() from empty nullable");
    }
    const nullable<int>& constant = value;
    EXPECT_THROW(constant.get(), std::runtime_error);
}

TEST(Nullable, AssignmentStoresAndClearKeepsTheOldValueInStorage)
{
    nullable<std::string> value;
    value = std::string("2.5.4660");
    ASSERT_FALSE(value.isNull);
    EXPECT_EQ(value.get(), "2.5.4660");

    value.get() = "changed through get";
    EXPECT_EQ(value.value, "changed through get");

    // clear() sets isNull and leaves value as it was, so the old string is still readable through
    // the field, though get() throws.
    value.clear();
    EXPECT_TRUE(value.isNull);
    EXPECT_EQ(value.value, "changed through get");
    EXPECT_THROW(value.get(), std::runtime_error);

    value = std::string("1.6");
    EXPECT_EQ(value.get(), "1.6");
}

TEST(Nullable, HoldsFalseAsAValue)
{
    nullable<bool> result;
    // A stored false counts as present: isNull is false and get() returns false.
    result = false;
    EXPECT_FALSE(result.isNull);
    EXPECT_FALSE(result.get());
}
