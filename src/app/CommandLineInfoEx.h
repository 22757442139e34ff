#pragma once

#include <map>
#include <string>

// The options of the command line, by long name. A literal option that was
// given maps to an empty value, "camera" to the value given; "help" maps to
// the usage text. A command line that does not parse leaves the store empty.
// Long options are taken only as written: a fleet script's "--silent" must
// not run an update, nor a person's "--version" a listing.
class CCommandLineInfoEx {
public:
    CCommandLineInfoEx() = default;

    // Parses argv (argv[0] is the program path). When help is asked for, the
    // one-line syntax summary goes to standard output; on a parse error the
    // caller says what it will (ParseError, Syntax).
    bool ParseParam(int argc, char* argv[]);

    // Why the command line did not parse; empty when it did.
    const std::string& ParseError() const { return parseError_; }
    // The one-line syntax summary of every option, with its line break.
    static std::string Syntax();
    // Whether the command line, parsed or not, names a console option
    // (--silentupdate, --versioninfo, --json, --history) or the start of
    // one: then a parse error is the console's to report, not the window's.
    bool NamesConsoleOption() const { return namesConsoleOption_; }
    // Whether "--json" is among the arguments, parsed or not.
    bool AsksForJson() const { return asksForJson_; }

    // When the option is present, its value goes to `value`; otherwise
    // `value` stays as it was.
    bool GetOption(const char* name, std::string& value) const;
    bool GetOption(const char* name) const;

private:
    std::map<std::string, std::string> options_;
    std::string parseError_;
    bool namesConsoleOption_ = false;
    bool asksForJson_ = false;
};
