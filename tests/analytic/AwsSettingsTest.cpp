#include "analytic/AwsSettings.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UploadSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

using corvane::analytic::AwsSettings;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;
using corvane::test::UploadSettings;

namespace {

const char* const kGenericVariables[] = {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN",
                                         "AWS_REGION",        "AWS_DEFAULT_REGION",    "AWS_ENDPOINT_URL"};

// The user's own AWS work in the environment.
void SetGenericVariables(ScopedEnv& env)
{
    for (const char* name : kGenericVariables)
        env.Set(name, "users-own");
}

TEST(AwsSettings, ShippedValuesComeFromTheBundleWhateverTheAwsVariablesSay)
{
    ScopedEnv env;
    env.Unset("CORVA_UPLOAD_SETTINGS");
    SetGenericVariables(env);

    const auto settings = AwsSettings::Load();
    EXPECT_EQ(settings.accessKeyId, "CYNTU6NV6Y0V4O1P0S1T");
    EXPECT_EQ(settings.secretAccessKey, "Zq3Xv8Lp0Nw5Rt2Yk7Jm4Hs9Df6Gb1Ca0Ee3Ui8O");
    EXPECT_EQ(settings.region, "us-west-2");
    EXPECT_EQ(settings.endpointUrl, "");
    EXPECT_EQ(settings.sessionToken, "");
}

TEST(AwsSettings, OneFileGivesEveryValueTheNamedBeforeTheSystemBeforeTheBundle)
{
    ScopedEnv env;
    env.Unset("CORVA_UPLOAD_SETTINGS");
    TempDir dir;
    const auto bundle = AwsSettings::SettingsFile(dir / "absent.plist");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->filename(), "AwsSettings.plist");

    const auto system =
        dir.Write("system.plist", UploadSettings{"SYSTEMKEY", "system-secret", "eu-west-1", "", ""}.PropertyList());
    EXPECT_EQ(AwsSettings::SettingsFile(system), system);

    UploadSettings named{"NAMEDKEY", "named-secret", "ap-south-1", "http://127.0.0.1:9000", "session"};
    const auto path = named.Use(env, dir);
    EXPECT_EQ(AwsSettings::SettingsFile(system), path);
    SetGenericVariables(env);
    const auto settings = AwsSettings::Load();
    EXPECT_EQ(settings.accessKeyId, "NAMEDKEY");
    EXPECT_EQ(settings.secretAccessKey, "named-secret");
    EXPECT_EQ(settings.region, "ap-south-1");
    EXPECT_EQ(settings.endpointUrl, "http://127.0.0.1:9000");
    EXPECT_EQ(settings.sessionToken, "session");
}

std::string Nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    return text;
}

TEST(AwsSettings, AnIncompleteFileGivesNothingAndSaysWhy)
{
    TempDir dir;
    struct Case {
        std::string contents;
        std::string reason;
    };
    UploadSettings noSecret;
    noSecret.secretAccessKey.clear();
    UploadSettings noRegion;
    noRegion.region.clear();
    for (const auto& c :
         {Case{noSecret.PropertyList(), "no SecretAccessKey"}, Case{noRegion.PropertyList(), "no Region"},
          Case{"<plist><array/></plist>", "not a property list dictionary"},
          Case{"<plist><dict><key>AccessKeyId</key><integer>1</integer></dict></plist>", "AccessKeyId is not a text"},
          Case{"<plist>" + Nested(100000), "nested deeper than 32 levels"}}) {
        const auto path = dir.Write("settings.plist", c.contents);
        try {
            AwsSettings::Read(path);
            ADD_FAILURE() << c.reason;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.reason);
        }
    }

    const auto pipe = dir / "pipe.plist";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_THROW(AwsSettings::Read(pipe), std::runtime_error) << "refused, not waited on";

    ScopedEnv env;
    env.Set("CORVA_UPLOAD_SETTINGS", (dir / "missing.plist").string());
    testing::internal::CaptureStderr();
    const auto settings = AwsSettings::Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to use the upload settings " + (dir / "missing.plist").string() + ": no such file.\n");
    EXPECT_EQ(settings.accessKeyId, "") << "no fallback to the bundle's";
    EXPECT_EQ(settings.secretAccessKey, "");
}

} // namespace
