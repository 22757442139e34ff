// The person decides whether the run's log leaves the machine: the question
// before the first close, the answer kept across runs, the Info panel's
// option, and the machine's switch above them all.
#include "Frontends/common/ExitFixture.h"

#include "Frontends/common/LogRedaction.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/UploadConsent.h"
#include "Frontends/common/WindowText.h"
#include "support/S3TestServer.h"

#include <QTest>

#include <gmock/gmock.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using frontend::CorvaWindowController;

// The loopback store behind the signature-checking proxy; the machine's
// switch leaves the answer to the user unless a test says otherwise.
class UploadConsent : public ExitTest {
protected:
    // Deleting the machine's switch file means a stale one from another test cannot decide for the
    // user. Every upload goes through the signing proxy.
    UploadConsent()
    {
        fs::remove(MachineUploadSwitch());
        UseEndpoint(proxy.EndpointUrl());
    }

    // The user's answer file the window is expected to write; stderr messages and file checks
    // compare against this path.
    fs::path UserFile() const { return dir / "config" / "corva-fwupdate" / "upload.conf"; }

    // The Info panel reuses the alert panel but hides "Show log", so the visible show button is
    // what marks the panel as the upload question.
    bool Asking()
    {
        return Launched().window().isVisible() && ui().alertPanel->isVisible() && ui().alertShowButton->isVisible();
    }
    // Emplacing again on every call rebuilds the widget handles from the current window, so they
    // still point at live widgets after Relaunch.
    WindowWidgets& ui()
    {
        widgets.emplace(Launched().window());
        return *widgets;
    }

    // Page 1's "Never", then its confirmation: the window asks to end.
    bool ChooseNever()
    {
        // The conditions short-circuit, so a failed click stops before the exit code is checked.
        return Click(ui().neverButton) && Click(ui().laterButton) &&
               Launched().exitCode() == CorvaWindowController::ExitNeverUpdate;
    }

    // Ends the run, with what the system log said meanwhile.
    std::string TerminateSaying(int code)
    {
        // Stderr is captured around termination because the decision about the log upload is
        // written there at exit.
        testing::internal::CaptureStderr();
        const auto [output, exitCode] = Terminate();
        EXPECT_EQ(exitCode, code);
        EXPECT_EQ(output, ExitCodeString(code));
        return testing::internal::GetCapturedStderr();
    }

    // The uploads the store received.
    std::size_t Puts() const
    {
        // The proxy records every request; only those starting with "PUT " are uploads, so other
        // requests are not counted.
        std::size_t puts = 0;
        for (const std::string& request : proxy.Requests())
            puts += request.starts_with("PUT ") ? 1 : 0;
        return puts;
    }

    // The expected store key is built from this run's log file, the exit status name and the fixed
    // "7.0".
    std::string Key(const std::string& status) const
    {
        return ExpectedKey(delegate->corvaWindowController()->logFile().toStdString(), status, "7.0");
    }

    // A single bucket; the proxy below checks signatures and forwards to this store's port.
    S3TestStore store{{frontend::kReleaseLogBucket}};
    SigV4Proxy proxy{{store.Port(), {}, {}}};
    // Empty until the first call to ui().
    std::optional<WindowWidgets> widgets;
};

TEST_F(UploadConsent, FirstCloseAsksAndSendsOnlyAfterSendWhichIsKeptForTheNextRun)
{
    Launch("camera-outdated");
    // Choosing "Never" ends the run, and that first close raises the question.
    ASSERT_TRUE(ChooseNever());
    ASSERT_TRUE(Asking());
    EXPECT_EQ(ui().alertPanel->accessibleName().toStdString(), T("UploadQuestionTitle"));
    EXPECT_THAT(ui().alertText->toPlainText().toStdString(),
                testing::AllOf(testing::HasSubstr(std::string("s3://") + frontend::kReleaseLogBucket + "/"),
                               testing::HasSubstr(Launched().logFile().toStdString())));
    EXPECT_EQ(ui().alertOkButton->text().toStdString(), T("Send"));
    EXPECT_EQ(ui().alertCancelButton->text().toStdString(), T("DontSend"));
    // Send holds focus, so Return answers Send (shown in the key test below).
    EXPECT_EQ(Launched().window().focusWidget(), ui().alertOkButton);
    EXPECT_THAT(UnheardTexts(Launched().window()), testing::IsEmpty());
    // Nothing is uploaded while the question is open.
    EXPECT_EQ(Puts(), 0u);

    // The log as it would be sent, below the question.
    ASSERT_TRUE(Click(ui().alertShowButton));
    // Showing the log does not count as an answer; the store is still empty afterwards.
    EXPECT_THAT(ui().alertText->toPlainText().toStdString(),
                testing::AllOf(testing::HasSubstr(T("LogAsSent")), testing::HasSubstr("GetTaskInfos")));
    // The button hides itself once the log is shown.
    EXPECT_FALSE(ui().alertShowButton->isVisible());
    EXPECT_EQ(Puts(), 0u);

    // Choosing Send writes "always" right away and says so on stderr.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Click(ui().alertOkButton));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("Debug-log upload set to \"always\" in " + UserFile().string()));
    EXPECT_FALSE(ui().alertPanel->isVisible());
    // NeverUpdate here matches the exit status this run ends with.
    const std::string key = Key("NeverUpdate");
    TerminateSaying(CorvaWindowController::ExitNeverUpdate);
    EXPECT_TRUE(Stored(key)) << key;
    // The file holds a header line and the single setting, nothing else.
    EXPECT_EQ(ReadFile(UserFile().string()), "# Written by corva-fwupdate's window.\nupload = always\n");
    // The answer file is owner read/write only, and its folder owner-only.
    EXPECT_EQ(fs::status(UserFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(UserFile().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The next run sends without asking.
    Relaunch();
    // With "always" kept, the close is not held back by a question.
    ASSERT_TRUE(Launched().window().close());
    EXPECT_FALSE(ui().alertPanel->isVisible());
    TerminateSaying(CorvaWindowController::ExitLaterOneWeek);
    // Two uploads in total: one from the first run and one from this run.
    EXPECT_EQ(Puts(), 2u);
    EXPECT_TRUE(Stored(Key("UpdateLater1Week")));
}

TEST_F(UploadConsent, DontSendIsKeptAndNothingReachesTheStoreInEitherRun)
{
    Launch("camera-outdated");
    // The first close is refused because the question is shown instead.
    EXPECT_FALSE(Launched().window().close());
    ASSERT_TRUE(Asking());
    // Cancel means "Don't send": it is kept as "never", and the exit message names the file that
    // says so.
    ASSERT_TRUE(Click(ui().alertCancelButton));
    EXPECT_THAT(TerminateSaying(CorvaWindowController::ExitLaterOneWeek),
                testing::HasSubstr("Debug log not sent: the user chose not to send it (" + UserFile().string() + ")."));
    EXPECT_THAT(ReadFile(UserFile().string()), testing::HasSubstr("upload = never\n"));

    Relaunch();
    // The kept "never" means this run asks nothing and sends nothing.
    ASSERT_TRUE(ChooseNever());
    EXPECT_FALSE(ui().alertPanel->isVisible());
    EXPECT_THAT(TerminateSaying(CorvaWindowController::ExitNeverUpdate),
                testing::HasSubstr("Debug log not sent: the user chose not to send it"));
    EXPECT_EQ(Puts(), 0u);
}

TEST_F(UploadConsent, AWindowClosedWithoutAnAnswerSendsNothingAndAsksAgain)
{
    Launch("camera-outdated");
    // The first close raises the question; the second close goes through without an answer.
    EXPECT_FALSE(Launched().window().close());
    ASSERT_TRUE(Asking());
    EXPECT_TRUE(Launched().window().close());
    EXPECT_THAT(TerminateSaying(CorvaWindowController::ExitLaterOneWeek),
                testing::HasSubstr("Debug log not sent: the question about sending it was not answered."));
    // No file is written, so the answer stays unset and the next run asks again.
    EXPECT_FALSE(fs::exists(UserFile()));

    Relaunch();
    // A termination request is refused once to ask the question, then granted on the next request.
    EXPECT_FALSE(delegate->applicationShouldTerminate());
    EXPECT_TRUE(Asking());
    EXPECT_TRUE(delegate->applicationShouldTerminate());
    TerminateSaying(CorvaWindowController::ExitLaterOneWeek);
    EXPECT_EQ(Puts(), 0u);
}

TEST_F(UploadConsent, KeysAnswerTheQuestionReturnSendsEscapeDoesNot)
{
    Launch("camera-outdated");
    ASSERT_TRUE(ChooseNever());
    ASSERT_TRUE(Asking());
    // Escape answers like "Don't send" and is written as "never".
    QTest::keyClick(Launched().window().focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(ui().alertPanel->isVisible());
    EXPECT_THAT(ReadFile(UserFile().string()), testing::HasSubstr("upload = never\n"));

    // Removing the answer makes the next run ask again.
    fs::remove(UserFile());
    Relaunch();
    ASSERT_TRUE(ChooseNever());
    ASSERT_TRUE(Asking());
    // Tab reaches "Show log", and Return presses it rather than "Send".
    ui().alertShowButton->setFocus(Qt::TabFocusReason);
    // Focused "Show log" takes the Return key, so the log is shown and nothing is answered yet.
    QTest::keyClick(ui().alertShowButton, Qt::Key_Return);
    EXPECT_TRUE(ui().alertPanel->isVisible());
    EXPECT_THAT(ui().alertText->toPlainText().toStdString(), testing::HasSubstr(T("LogAsSent")));
    // Show log hides itself, so focus is elsewhere, and Return there answers Send.
    QTest::keyClick(Launched().window().focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(ui().alertPanel->isVisible());
    EXPECT_THAT(ReadFile(UserFile().string()), testing::HasSubstr("upload = always\n"));
}

TEST_F(UploadConsent, InfoPanelShowsAndChangesTheAnswer)
{
    Launch("camera-outdated");
    Follow(ui().currentVersionView, LinkIn(ui().currentVersionView, QString::fromStdString(T("Info"))));
    ASSERT_TRUE(ui().alertPanel->isVisible());
    ASSERT_TRUE(ui().alertUploadOption->isVisible());
    EXPECT_FALSE(ui().alertShowButton->isVisible());
    EXPECT_TRUE(ui().alertUploadOption->isEnabled());
    // Unchecked because no answer has been given yet.
    EXPECT_FALSE(ui().alertUploadOption->isChecked());
    EXPECT_EQ(ui().alertUploadOption->text().toStdString(), T("UploadOption"));
    EXPECT_THAT(UnheardTexts(Launched().window()), testing::IsEmpty());

    // The option writes the answer as soon as it is clicked, before the panel is closed.
    ASSERT_TRUE(Click(ui().alertUploadOption));
    EXPECT_THAT(ReadFile(UserFile().string()), testing::HasSubstr("upload = always\n"));
    ASSERT_TRUE(Click(ui().alertOkButton));
    // Answered: the close does not ask.
    ASSERT_TRUE(Launched().window().close());
    TerminateSaying(CorvaWindowController::ExitLaterOneWeek);
    // Exactly one upload, from this run's exit.
    EXPECT_EQ(Puts(), 1u);

    Relaunch();
    Follow(ui().currentVersionView, LinkIn(ui().currentVersionView, QString::fromStdString(T("Info"))));
    EXPECT_TRUE(ui().alertUploadOption->isChecked());
    // Unchecking writes "never" at once.
    ASSERT_TRUE(Click(ui().alertUploadOption));
    EXPECT_THAT(ReadFile(UserFile().string()), testing::HasSubstr("upload = never\n"));
    // The option is the Info panel's own.
    ASSERT_TRUE(Click(ui().alertOkButton));
    // Now leaves the Info panel for the update path, where the option is not shown.
    ASSERT_TRUE(Click(ui().nowButton));
    EXPECT_FALSE(ui().alertUploadOption->isVisible());
}

// Whether the text holds the name between characters that are no part of a
// name (a full stop counts as none).
bool HoldsWhole(const std::string& text, const std::string& name)
{
    // Letters, digits, underscore and hyphen continue a name. "ann" inside "joanne" is not whole,
    // since 'o' and 'e' touch it; in "~/ann." it is whole, since '/' and '.' do not.
    const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; };
    // Each search restarts one character past the last match, so overlapping occurrences are
    // checked too.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const auto end = at + name.size();
        // The at == 0 and end == size checks keep the neighbour lookups inside the text.
        if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end])))
            return true;
    }
    return false;
}

TEST_F(UploadConsent, AWholeRunsLogIsSentWithoutTheUsersNameHomeFolderOrHostName)
{
    // The machine's file is set to always, so the run sends without asking.
    dir.Write("upload.conf", "upload = always\n");
    // The log in the home's state folder, as for most users.
    env.Unset("XDG_STATE_HOME");
    // Taken from this process before launch: its user names, host names and home folders.
    const auto details = frontend::PersonalDetails::OfThisProcess();
    Launch("camera-outdated");
    ASSERT_THAT(Launched().logFile().toStdString(), testing::StartsWith((dir / "home").string()));
    // What a message about a file under the home says, such as an image that
    // cannot be read from a bundle installed there.
    Launched().implementation()->AppendToLog("Unable to read firmware image " + (dir / "home" / "VIDEO.bin").string() +
                                                 " for " + details.userNames.front() + " on " +
                                                 details.hostNames.front() + ".",
                                             util::LogLevel::Info);
    ASSERT_TRUE(Click(ui().nowButton));
    ASSERT_TRUE(Click(ui().alertOkButton));
    ASSERT_TRUE(WaitFor([this] { return Launched().currentView() == CorvaWindowController::UpdateCompleted; }));
    // Moving the emulated clock on by ten seconds lets the delayed calls run until Now is usable
    // again to quit.
    cameras->clock->Advance(std::chrono::seconds(10));
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui().nowButton->isVisible() && ui().nowButton->isEnabled();
    }));
    ASSERT_TRUE(Click(ui().nowButton));
    TerminateSaying(CorvaWindowController::ExitSuccess);

    const auto sent = Stored(Key("Success"));
    ASSERT_TRUE(sent);
    EXPECT_THAT(*sent,
                testing::AllOf(testing::HasSubstr("Unable to read firmware image ~/VIDEO.bin for <user> on <host>."),
                               testing::HasSubstr("2.6.5012"), testing::HasSubstr("GetTaskInfos")));
    // Every personal detail the sent log must not hold as a whole name.
    std::vector<std::string> personal = details.userNames;
    personal.insert(personal.end(), details.hostNames.begin(), details.hostNames.end());
    personal.push_back((dir / "home").string());
    for (const std::string& folder : details.homeFolders) {
        // A home folder of "/" is skipped, since it would match every path in the log.
        if (folder != "/")
            personal.push_back(folder);
    }
    for (const std::string& detail : personal)
        EXPECT_FALSE(HoldsWhole(*sent, detail)) << detail;
}

// Said is a stderr fragment expected at exit; it is empty where the log is sent, so it matches any
// output.
struct SwitchCase {
    std::string label;
    // The machine's file; none for a folder in its place.
    std::optional<std::string> machine;
    std::string user;
    bool sent;
    std::string said;

    friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.label; }
};

class MachineSwitch : public UploadConsent, public testing::WithParamInterface<SwitchCase> {};

// The machine decides without a question, whatever the user answered.
TEST_P(MachineSwitch, OverridesTheUsersAnswer)
{
    const SwitchCase& c = GetParam();
    // With no text, a directory takes the switch file's place, so reading it fails.
    if (c.machine)
        dir.Write("upload.conf", *c.machine);
    else
        fs::create_directory(MachineUploadSwitch());
    // The user's answer is written in every case, even empty, to show it is ignored.
    dir.Write("config/corva-fwupdate/upload.conf", c.user);
    testing::internal::CaptureStderr();
    Launch("camera-outdated");

    Follow(ui().currentVersionView, LinkIn(ui().currentVersionView, QString::fromStdString(T("Info"))));
    // Set by the machine, the option is shown disabled with its own text.
    EXPECT_FALSE(ui().alertUploadOption->isEnabled());
    EXPECT_EQ(ui().alertUploadOption->isChecked(), c.sent);
    EXPECT_EQ(ui().alertUploadOption->text(), frontend::Text("UploadOptionSetForTheMachine"));
    ASSERT_TRUE(Click(ui().alertOkButton));

    // No question follows "Never" because the machine has already decided.
    ASSERT_TRUE(ChooseNever());
    EXPECT_FALSE(ui().alertPanel->isVisible());
    const auto [output, code] = Terminate();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(c.said));
    EXPECT_EQ(code, CorvaWindowController::ExitNeverUpdate);
    EXPECT_EQ(output, ExitCodeString(code));
    EXPECT_EQ(Puts(), c.sent ? 1u : 0u);
    EXPECT_EQ(Stored(Key("NeverUpdate")).has_value(), c.sent);
}

// The cases show that key and value are read without regard to case and may be quoted, and that a
// comment line does not matter. Any file that cannot be used counts as never, whatever the user
// chose.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineSwitch,
    testing::Values(SwitchCase{"NeverOverSend", "upload = never\n", "upload = always\n", false,
                               "Debug log not sent: the machine's switch "},
                    SwitchCase{"AlwaysOverDontSend", "# agreed with the maker\nupload = always\n", "upload = never\n",
                               true, ""},
                    SwitchCase{"AlwaysWithoutAnAnswer", "UPLOAD = \"Always\"\n", "", true, ""},
                    SwitchCase{"UnreadableCountsAsNever", std::nullopt, "upload = always\n", false,
                               "cannot be read (is a directory, not a regular file); it counts as \"never\"."},
                    SwitchCase{"ValueNotUnderstoodCountsAsNever", "upload = sometimes\n", "upload = always\n", false,
                               ":1: \"upload = sometimes\" is not understood; it counts as \"never\"."}),
    [](const auto& info) { return info.param.label; });

} // namespace
} // namespace corvane::test
