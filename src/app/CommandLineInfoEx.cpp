#include "app/CommandLineInfoEx.h"

#include <argtable2.h>

#include <cstdio>
#include <iterator>
#include <string_view>

namespace {

struct OptionSpec {
    const char* shortName;
    const char* longName;
    const char* usage;
    const char* glossary;
};

// In the order of the usage text. "versioninfo" has no short form although
// its usage fragment shows one: "-v" is not accepted. "json" came later and
// keeps out of the usage text, which fleet tools may already read; the
// syntax summary and the manual page show it.
constexpr OptionSpec kOptions[] = {
    {nullptr, "silentupdate", " --silentupdate", "run the unattended update in the console"},
    {"f", "force", " -f [--force]", "with --silentupdate, enable every task whose versions are known"},
    {"s", "stress", " -s [--stress]", "stress mode"},
    {nullptr, "versioninfo", " -v [--versioninfo]", "list the tasks with their versions"},
    {"h", "help", " -h [--help]", "show the usage text"},
    {nullptr, "json", "", "with --versioninfo or --silentupdate, end with a JSON document on standard output"},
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
            literals_[i] = arg_lit0(kOptions[i].shortName, kOptions[i].longName, kOptions[i].glossary);
            entries_[i] = literals_[i];
        }
        entries_[kOptionCount] = arg_end(kMaxErrors);
    }
    ~OptionTable() { arg_freetable(entries_, std::size(entries_)); }
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    bool Complete() { return arg_nullcheck(entries_) == 0; }
    int Parse(int argc, char* argv[]) { return arg_parse(argc, argv, entries_); }
    void PrintSyntax() { arg_print_syntax(stdout, entries_, "\n"); }
    int Count(int option) const { return literals_[option]->count; }

private:
    arg_lit* literals_[kOptionCount] = {};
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
            options_[kOptions[i].longName] = "";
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
