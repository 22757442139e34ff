#include "fwupdate/StringVersionComparator.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using corvane::fwupdate::StringVersionComparator;
using corvane::fwupdate::VersionRelation;

namespace {

struct Case {
    const char* current;
    const char* target;
    VersionRelation expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << '"' << c.current << "\" -> \"" << c.target << '"';
}

constexpr auto Unknown = VersionRelation::Unknown;
constexpr auto Newer = VersionRelation::TargetNewer;
constexpr auto Same = VersionRelation::TargetSame;
constexpr auto Older = VersionRelation::TargetOlder;

class StringVersionComparatorTest : public testing::TestWithParam<Case> {};

TEST_P(StringVersionComparatorTest, Compares)
{
    // Used the way the tasks hand it out.
    const std::function<VersionRelation(const std::string&, const std::string&)> compare =
        StringVersionComparator<char>();
    EXPECT_EQ(compare(GetParam().current, GetParam().target), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, StringVersionComparatorTest,
    testing::Values(Case{"9.3.114", "9.3.114", Same}, Case{"9.3.113", "9.3.114", Newer},
                    Case{"9.3.114", "9.3.99", Older}, Case{"1.22.3", "1.23.3", Newer}, Case{"3.1.5", "3.10.1", Newer},
                    Case{"9.3.114", "9.10.0", Newer}, Case{"1.9", "1.10", Newer}, Case{"1.10", "1.9", Older},
                    Case{"9.9", "10.0", Newer}, Case{"2.0.0", "2.0", Same}, Case{"2.0", "2.0.0", Same},
                    Case{"1.0.0", "1.0.0.1", Newer}, Case{"01.2", "1.2", Same}, Case{"5", "5.1", Older},
                    Case{"5.1", "5", Newer}, Case{"1.2.3", "1.2.3a", Same}, Case{"09", "10", Newer},
                    Case{"2.6.5012", "2.6.5012", Same}, Case{"1.5", "1.6", Newer}, Case{"1.2", "1.2.3", Newer}));

// The iteration's verdict decides where the whole remainders would say the
// opposite.
INSTANTIATE_TEST_SUITE_P(DecidingComponentWins, StringVersionComparatorTest,
                         testing::Values(Case{"9.3.114", "10.3.11", Newer}, Case{"10.1", "9.99", Older}));

INSTANTIATE_TEST_SUITE_P(UnknownVersions, StringVersionComparatorTest,
                         testing::Values(Case{"(unknown)", "1.2", Unknown}, Case{"(unknown)", "(unknown)", Unknown},
                                         Case{"", "1.2", Unknown}, Case{"1.2", "", Unknown}, Case{"", "", Unknown},
                                         // A target of "(unknown)" is compared as text.
                                         Case{"(unknowN)", "(unknown)", Newer}));

// Texts that are no numbers where a number is needed make the relation
// unknown instead of throwing.
INSTANTIATE_TEST_SUITE_P(ConversionFailures, StringVersionComparatorTest,
                         testing::Values(Case{"1.", "1.2", Unknown}, Case{"a", "bb", Unknown},
                                         Case{"1.a", "1.bb", Unknown}, Case{"1e39", "1", Unknown}));

// A toolkit that sets the user's locale must not change the decimal
// fraction read from a remainder ("0.5" against "0").
TEST(StringVersionComparator, IgnoresTheProcessLocale)
{
    corvane::test::CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no de_DE locale sources on this machine";
    EXPECT_EQ(StringVersionComparator<char>()("2.0.5", "2.0"), Older);
    EXPECT_EQ(StringVersionComparator<char>()("2.0", "2.0.5"), Newer);
}

} // namespace
