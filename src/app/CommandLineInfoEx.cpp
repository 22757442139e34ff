/*
 * Reads the command line into CCommandLineInfoEx's option map with argtable2. ParseParam first
 * scans the raw arguments itself: it records whether JSON or a console option was named, and it
 * rejects any long option whose name is not exact. Only then does OptionTable build the argtable2
 * table from kOptions, parse, and copy the given options into options_. The syntax line and
 * argtable2's error text are captured into strings through open_memstream.
 */
#include "app/CommandLineInfoEx.h"

#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Each entry becomes one argtable2 entry. The usage field is joined into the help value, and the
// glossary is what argtable2 prints.
struct OptionSpec {
    const char* shortName;
    const char* longName;
    const char* usage;
    const char* glossary;
    // The option's value, for one that takes a value.
    const char* valueName = nullptr;
};

// In the order of the usage text, whose start fleet tools may already read;
// the options that came later follow it.
constexpr OptionSpec kOptions[] = {
    {nullptr, "silentupdate", " --silentupdate", "run the unattended update in the console"},
    {"f", "force", " -f [--force]", "with --silentupdate, enable every task whose versions are known"},
    {"s", "stress", " -s [--stress]", "stress mode"},
    {nullptr, "versioninfo", " -v [--versioninfo]", "list the tasks with their versions"},
    {"h", "help", " -h [--help]", "show the usage text"},
    {nullptr, "json", " [--json]",
     "with --versioninfo, --silentupdate or --history, end with a JSON document on standard output"},
    {nullptr, "history", " [--history]", "list the updates made on this machine"},
    {nullptr, "version", " [--version]", "show the program's version"},
    {nullptr, "camera", " [--camera PLACE|serial]",
     "only the camera at this USB place (usb-1-4.2) or with this serial number", "PLACE|serial"},
    {nullptr, "all-cameras", " [--all-cameras]",
     "with --versioninfo or --silentupdate, every camera attached, side by side"},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
// The help option is found by its index in kOptions; the static_assert stops the build if the
// table is reordered and the index drifts.
constexpr int kHelpOption = 4;
static_assert(std::string_view(kOptions[kHelpOption].longName) == "help");
// The most parse errors arg_end records.
constexpr int kMaxErrors = 10;

// The argtable2 option table with its end marker, released on every path.
class OptionTable {
public:
    // Slot i matches kOptions[i]. Exactly one of literals_[i] and values_[i] is set, and Count and
    // Value rely on that.
    OptionTable()
    {
        for (int i = 0; i < kOptionCount; ++i) {
            const OptionSpec& option = kOptions[i];
            if (option.valueName) {
                values_[i] = arg_str0(option.shortName, option.longName, option.valueName, option.glossary);
                entries_[i] = values_[i];
            } else {
                literals_[i] = arg_lit0(option.shortName, option.longName, option.glossary);
                entries_[i] = literals_[i];
            }
        }
        // The arg_end entry closes the table and collects the parse errors that PrintErrors
        // reports.
        entries_[kOptionCount] = arg_end(kMaxErrors);
    }
    ~OptionTable() { arg_freetable(entries_, std::size(entries_)); }
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // arg_nullcheck is nonzero when an entry could not be allocated, so the table is checked
    // before use.
    bool Complete() { return arg_nullcheck(entries_) == 0; }
    // Returns the number of errors found; 0 means the line parsed.
    int Parse(int argc, char* argv[]) { return arg_parse(argc, argv, entries_); }
    void PrintSyntax(FILE* out) { arg_print_syntax(out, entries_, "\n"); }
    void PrintErrors(FILE* out, const char* program) { arg_print_errors(out, end(), program); }
    int Count(int option) const { return values_[option] ? values_[option]->count : literals_[option]->count; }
    // The value given to an option that takes one; empty for the others.
    std::string Value(int option) const
    {
        // Only the first value is read; arg_str0 accepts the option at most once.
        return values_[option] && values_[option]->count > 0 ? values_[option]->sval[0] : "";
    }

private:
    struct arg_end* end() { return static_cast<struct arg_end*>(entries_[kOptionCount]); }

    arg_lit* literals_[kOptionCount] = {};
    arg_str* values_[kOptionCount] = {};
    // One slot more than the options, for the arg_end entry.
    void* entries_[kOptionCount + 1] = {};
};

constexpr std::string_view kConsoleOptions[] = {"silentupdate", "versioninfo", "json", "history"};

// What a stdio writer puts in memory.
template <typename Write>
std::string Captured(Write write)
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return {};
    write(out);
    // Closing the stream flushes it and finalises text and size, so it must come before they are
    // read.
    std::fclose(out);
    std::string captured(text, size);
    std::free(text);
    return captured;
}

// The long option's name, before any "=value".
std::string_view LongName(std::string_view argument)
{
    // "--camera=usb-1-4" gives "camera", and "--json" gives "json". The argument must start with
    // "--".
    return argument.substr(2, argument.find('=') == std::string_view::npos ? std::string_view::npos
                                                                           : argument.find('=') - 2);
}

// Long options are taken only as written; a start of one is named back.
std::string Suggestion(std::string_view name)
{
    // One matching option is named back: "--silent" gives "did you mean --silentupdate?". "--ver"
    // matches both "versioninfo" and "version", so the second match clears the first and the
    // generic note is used.
    const OptionSpec* meant = nullptr;
    for (const OptionSpec& option : kOptions) {
        if (!name.empty() && std::string_view(option.longName).starts_with(name))
            meant = meant ? nullptr : &option;
    }
    return meant ? std::string(" (did you mean --") + meant->longName + "?)" : " (options are taken only as written)";
}

} // namespace

std::string CCommandLineInfoEx::Syntax()
{
    OptionTable table;
    // Builds a table only to print from it; if an entry could not be allocated, the result is an
    // empty string.
    return table.Complete() ? Captured([&table](FILE* out) { table.PrintSyntax(out); }) : std::string();
}

bool CCommandLineInfoEx::ParseParam(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Short options and a bare "--" are left to argtable2.
        if (!argument.starts_with("--") || argument.size() == 2)
            continue;
        const std::string_view name = LongName(argument);
        // Only the exact "--json" counts; "--json=1" does not.
        asksForJson_ = asksForJson_ || argument == "--json";
        for (const std::string_view console : kConsoleOptions)
            namesConsoleOption_ = namesConsoleOption_ || (!name.empty() && console.starts_with(name));
        const bool known = std::any_of(std::begin(kOptions), std::end(kOptions),
                                       [name](const OptionSpec& option) { return name == option.longName; });
        // Only the first unknown option is reported.
        if (!known && parseError_.empty())
            parseError_ = "unknown option \"" + std::string(argument) + "\"" + Suggestion(name);
    }
    // Rejecting here means argtable2 is never given an abbreviated long option.
    if (!parseError_.empty())
        return false;

    OptionTable table;
    if (!table.Complete()) {
        parseError_ = "out of memory";
        return false;
    }
    // Falls back to an empty program name when argv[0] is missing.
    const char* program = argc > 0 && argv[0] ? argv[0] : "";
    if (table.Parse(argc, argv) > 0) {
        // The captured "program: message\n" is trimmed below to "message", with trailing newlines,
        // the program name and ": " removed.
        parseError_ = Captured([&](FILE* out) { table.PrintErrors(out, program); });
        while (!parseError_.empty() && parseError_.back() == '\n')
            parseError_.pop_back();
        if (parseError_.starts_with(program))
            parseError_.erase(0, std::string_view(program).size());
        if (parseError_.starts_with(": "))
            parseError_.erase(0, 2);
        // Keeps the rule that a failed parse always leaves a reason.
        if (parseError_.empty())
            parseError_ = "the command line could not be read";
        return false;
    }
    for (int i = 0; i < kOptionCount; ++i) {
        // Literal options map to "" through Value. Help is skipped here because it gets the usage
        // text below.
        if (i != kHelpOption && table.Count(i) > 0)
            options_[kOptions[i].longName] = table.Value(i);
    }
    if (table.Count(kHelpOption) > 0) {
        // The help value is the program name followed by every usage fragment, as in "prog
        // --silentupdate -f [--force] -s [--stress] ...".
        std::string usage = program;
        for (const auto& option : kOptions)
            usage += option.usage;
        options_[kOptions[kHelpOption].longName] = usage;
        table.PrintSyntax(stdout);
    }
    return true;
}

bool CCommandLineInfoEx::GetOption(const char* name, std::string& value) const
{
    // Lookups use long names only; argtable2 has already mapped short ones, such as -f, to their
    // options.
    const auto found = options_.find(name);
    if (found == options_.end())
        return false;
    value = found->second;
    return true;
}

bool CCommandLineInfoEx::GetOption(const char* name) const
{
    return options_.count(name) > 0;
}
