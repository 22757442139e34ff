#include "analytic/AwsSettings.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

using corvane::analytic::AwsSettings;

namespace {

const char* const kVariables[] = {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_REGION", "AWS_ENDPOINT_URL"};

TEST(AwsSettings, ComeFromTheBundleWithoutEnvironment)
{
    corvane::test::ScopedEnv env;
    for (const char* name : kVariables)
        env.Unset(name);

    const auto settings = AwsSettings::Load();
    EXPECT_EQ(settings.accessKeyId, "CYNTU6NV6Y0V4O1P0S1T");
    EXPECT_EQ(settings.secretAccessKey, "Zq3Xv8Lp0Nw5Rt2Yk7Jm4Hs9Df6Gb1Ca0Ee3Ui8O");
    EXPECT_EQ(settings.region, "us-west-2");
    EXPECT_EQ(settings.endpointUrl, "");
}

TEST(AwsSettings, EachEnvironmentVariableOverridesItsOwnValue)
{
    corvane::test::ScopedEnv env;
    for (const char* name : kVariables)
        env.Unset(name);
    env.Set("AWS_REGION", "eu-central-1");
    env.Set("AWS_ENDPOINT_URL", "http://127.0.0.1:9000");
    env.Set("AWS_ACCESS_KEY_ID", "");

    const auto settings = AwsSettings::Load();
    EXPECT_EQ(settings.accessKeyId, "CYNTU6NV6Y0V4O1P0S1T");
    EXPECT_EQ(settings.secretAccessKey, "Zq3Xv8Lp0Nw5Rt2Yk7Jm4Hs9Df6Gb1Ca0Ee3Ui8O");
    EXPECT_EQ(settings.region, "eu-central-1");
    EXPECT_EQ(settings.endpointUrl, "http://127.0.0.1:9000");
}

} // namespace
