#include "app/CommandLineInfoEx.h"

#include <argtable2.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

namespace {

struct OptionSpec {
    const char* shortName;
    const char* longName;
    const char* usage;
    const char* glossary;
    // The option's value, for one that takes a value.
    const char* valueName = nullptr;
};

// In the order of the usage text. "versioninfo" has no short form although
// its usage fragment shows one: "-v" is not accepted. "json" came later and
// keeps out of the usage text, which fleet tools may already read; the
// syntax summary and the manual page show it, as they show the options that
// came after it.
constexpr OptionSpec kOptions[] = {
    {nullptr, "silentupdate", " --silentupdate", "run the unattended update in the console"},
    {"f", "force", " -f [--force]", "with --silentupdate, enable every task whose versions are known"},
    {"s", "stress", " -s [--stress]", "stress mode"},
    {nullptr, "versioninfo", " -v [--versioninfo]", "list the tasks with their versions"},
    {"h", "help", " -h [--help]", "show the usage text"},
    {nullptr, "json", "", "with --versioninfo or --silentupdate, end with a JSON document on standard output"},
    {nullptr, "camera", "", "only the camera at this USB place (usb-1-4.2) or with this serial number", "PLACE|serial"},
    {nullptr, "all-cameras", "", "with --versioninfo or --silentupdate, every camera attached, side by side"},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
constexpr int kHelpOption = 4;
static_assert(std::string_view(kOptions[kHelpOption].longName) == "help");
constexpr int kMaxErrors = 10;

// The argtable2 option table with its end marker, released on every path.
class OptionTable {
public:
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
        entries_[kOptionCount] = arg_end(kMaxErrors);
    }
    ~OptionTable() { arg_freetable(entries_, std::size(entries_)); }
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    bool Complete() { return arg_nullcheck(entries_) == 0; }
    int Parse(int argc, char* argv[]) { return arg_parse(argc, argv, entries_); }
    void PrintSyntax() { arg_print_syntax(stdout, entries_, "\n"); }
    int Count(int option) const { return values_[option] ? values_[option]->count : literals_[option]->count; }
    // The value given to an option that takes one; empty for the others.
    std::string Value(int option) const
    {
        return values_[option] && values_[option]->count > 0 ? values_[option]->sval[0] : "";
    }

private:
    arg_lit* literals_[kOptionCount] = {};
    arg_str* values_[kOptionCount] = {};
    void* entries_[kOptionCount + 1] = {};
};

} // namespace

bool CCommandLineInfoEx::ParseParam(int argc, char* argv[])
{
    OptionTable table;
    if (!table.Complete())
        return false;
    if (table.Parse(argc, argv) > 0) {
        table.PrintSyntax();
        return false;
    }
    for (int i = 0; i < kOptionCount; ++i) {
        if (i != kHelpOption && table.Count(i) > 0)
            options_[kOptions[i].longName] = table.Value(i);
    }
    if (table.Count(kHelpOption) > 0) {
        std::string usage = argc > 0 && argv[0] ? argv[0] : "";
        for (const auto& option : kOptions)
            usage += option.usage;
        options_[kOptions[kHelpOption].longName] = usage;
        table.PrintSyntax();
    }
    return true;
}

bool CCommandLineInfoEx::GetOption(const char* name, std::string& value) const
{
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
