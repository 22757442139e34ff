#pragma once

#include <map>
#include <string>

// The options of the command line, by long name. A literal option that was
// given maps to an empty value, "camera" to the value given; "help" maps to
// the usage text. A command line
// that does not parse leaves the store empty.
class CCommandLineInfoEx {
public:
    CCommandLineInfoEx() = default;

    // Parses argv (argv[0] is the program path). On a parse error, and when
    // help is asked for, the one-line syntax summary goes to standard output.
    bool ParseParam(int argc, char* argv[]);

    // When the option is present, its value goes to `value`; otherwise
    // `value` stays as it was.
    bool GetOption(const char* name, std::string& value) const;
    bool GetOption(const char* name) const;

private:
    std::map<std::string, std::string> options_;
};
