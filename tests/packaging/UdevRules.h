#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

// One key of a udev rule: KEY{attribute}<operator>"value".
struct UdevKey {
    std::string name;
    std::string attribute;
    std::string op;
    std::string value;
};

using UdevRule = std::vector<UdevKey>;

// Reads the rules of a udev rules file the way udev's own parser would accept
// them: one rule a line (a trailing backslash continues it), '#' comments,
// comma-separated keys known to udev with an attribute where the key takes one,
// a match operator (==, !=) only on keys that match, an assignment (=, +=, -=,
// :=) only on keys that assign, and double-quoted values. Throws
// std::runtime_error naming the line and the fault.
std::vector<UdevRule> ParseUdevRules(std::string_view text);

} // namespace corvane::test
