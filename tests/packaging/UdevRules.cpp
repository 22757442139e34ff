/*
 * Parses udev rules text for the tests. ParseUdevRules splits the text into physical lines, joins
 * backslash-continued lines into one logical rule, skips blank and comment lines between rules,
 * and hands each logical rule to a LineParser. LineParser walks the rule with one cursor, reading
 * a name, an optional braced attribute, an operator and a quoted value per key, and checks each
 * against the table of known keys. Every fault throws std::runtime_error whose message begins with
 * the number of the line where the rule started.
 */
#include "packaging/UdevRules.h"

#include <cctype>
#include <stdexcept>

namespace corvane::test {

namespace {

// Whether a key is written with a braced attribute: never, always, or either way.
enum class Attribute { None, Required, Optional };

// What udev allows for one key: a match operator, an assignment operator, and an attribute.
struct KeySpec {
    std::string_view name;
    bool matches;
    bool assigns;
    Attribute attribute;
};

// The keys of udev(7).
constexpr KeySpec kKeys[] = {
    {"ACTION", true, false, Attribute::None},    {"DEVPATH", true, false, Attribute::None},
    {"KERNEL", true, false, Attribute::None},    {"KERNELS", true, false, Attribute::None},
    {"SUBSYSTEM", true, false, Attribute::None}, {"SUBSYSTEMS", true, false, Attribute::None},
    {"DRIVER", true, false, Attribute::None},    {"DRIVERS", true, false, Attribute::None},
    {"ATTR", true, true, Attribute::Required},   {"ATTRS", true, false, Attribute::Required},
    {"SYSCTL", true, true, Attribute::Required}, {"ENV", true, true, Attribute::Required},
    {"CONST", true, false, Attribute::Required}, {"TAG", true, true, Attribute::None},
    {"TAGS", true, false, Attribute::None},      {"TEST", true, false, Attribute::Optional},
    {"PROGRAM", true, false, Attribute::None},   {"RESULT", true, false, Attribute::None},
    {"NAME", true, true, Attribute::None},       {"SYMLINK", true, true, Attribute::None},
    {"OWNER", false, true, Attribute::None},     {"GROUP", false, true, Attribute::None},
    {"MODE", false, true, Attribute::None},      {"SECLABEL", false, true, Attribute::Required},
    {"RUN", false, true, Attribute::Optional},   {"LABEL", false, true, Attribute::None},
    {"GOTO", false, true, Attribute::None},      {"IMPORT", true, true, Attribute::Required},
    {"OPTIONS", false, true, Attribute::None},
};

// Linear search of the table by exact, case-sensitive name; nullptr for anything not listed,
// including the empty name.
const KeySpec* FindKey(std::string_view name)
{
    for (const auto& key : kKeys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

// Reads the keys of one rule.
class LineParser {
public:
    // Holds a view of the rule text, which must outlive the parser; the number is used only in
    // messages.
    LineParser(std::string_view line, int number) : line_(line), number_(number) {}

    UdevRule Parse()
    {
        UdevRule rule;
        while (true) {
            // A key is read before the end is checked, so a trailing comma fails as an unknown key
            // with an empty name.
            rule.push_back(Key());
            SkipSpaces();
            if (AtEnd())
                return rule;
            if (line_[pos_] != ',')
                Fail("a comma must separate the keys");
            ++pos_;
        }
    }

private:
    UdevKey Key()
    {
        SkipSpaces();
        UdevKey key;
        // Names are only uppercase letters and underscores, so a lowercase name reads as empty and
        // is refused as an unknown key.
        while (!AtEnd() && (std::isupper(static_cast<unsigned char>(line_[pos_])) || line_[pos_] == '_'))
            key.name += line_[pos_++];
        const KeySpec* known = FindKey(key.name);
        if (!known)
            Fail("unknown key \"" + key.name + "\"");
        const bool hasAttribute = !AtEnd() && line_[pos_] == '{';
        if (hasAttribute) {
            // The attribute runs to the next closing brace, so it may hold any character except
            // '}'.
            const auto close = line_.find('}', pos_);
            if (close == std::string_view::npos)
                Fail("unterminated attribute of " + key.name);
            key.attribute = line_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
        }
        // These checks run after the brace is consumed: a present attribute must be allowed and
        // non-empty, and a missing one must not be required.
        if (hasAttribute && known->attribute == Attribute::None)
            Fail(key.name + " takes no attribute");
        if (hasAttribute && key.attribute.empty())
            Fail("empty attribute of " + key.name);
        if (!hasAttribute && known->attribute == Attribute::Required)
            Fail(key.name + " needs an attribute");

        SkipSpaces();
        // The two-character operators are tried before "=", otherwise "==" would be read as "="
        // followed by a value starting with '='.
        for (std::string_view op : {"==", "!=", "+=", "-=", ":=", "="}) {
            if (line_.substr(pos_).starts_with(op)) {
                key.op = op;
                pos_ += op.size();
                break;
            }
        }
        // Only == and != match; every other operator is an assignment and needs a key that
        // assigns, so MODE== is refused and so is SUBSYSTEMS=.
        const bool match = key.op == "==" || key.op == "!=";
        if (key.op.empty())
            Fail("no operator after " + key.name);
        if (match && !known->matches)
            Fail(key.name + " cannot be matched");
        if (!match && !known->assigns)
            Fail(key.name + " cannot be assigned");

        SkipSpaces();
        if (AtEnd() || line_[pos_] != '"')
            Fail("the value of " + key.name + " must be in double quotes");
        // Reads up to the closing quote. A backslash keeps the character after it, so an escaped
        // quote does not end the value. A backslash that is the last character of the rule is
        // kept, and the value is then unterminated.
        for (++pos_;; ++pos_) {
            if (AtEnd())
                Fail("unterminated value of " + key.name);
            if (line_[pos_] == '"')
                break;
            if (line_[pos_] == '\\' && pos_ + 1 < line_.size())
                ++pos_;
            key.value += line_[pos_];
        }
        // Steps past the closing quote so the caller sees what follows the value.
        ++pos_;
        return key;
    }

    void SkipSpaces()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(line_[pos_])))
            ++pos_;
    }

    bool AtEnd() const { return pos_ >= line_.size(); }

    // The message carries the rule's first line number, so a fault in a continued rule points at
    // where the rule began.
    [[noreturn]] void Fail(const std::string& message) const
    {
        throw std::runtime_error("line " + std::to_string(number_) + ": " + message);
    }

    std::string_view line_;
    int number_;
    std::size_t pos_ = 0;
};

// True for an all-whitespace line and for one whose first non-space character is '#'; any other
// line holds a rule.
bool IsBlank(std::string_view line)
{
    for (char c : line) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            return c == '#';
    }
    return true;
}

} // namespace

std::vector<UdevRule> ParseUdevRules(std::string_view text)
{
    std::vector<UdevRule> rules;
    // The rule being assembled across continued lines; empty means no rule is in progress.
    std::string logical;
    int number = 0;
    int first = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline the remaining text is the last line; with one, nothing remains,
        // so no empty line is counted after it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        // Blank and comment lines are skipped only between rules; inside a continuation they are
        // joined into the rule.
        if (logical.empty()) {
            first = number;
            if (IsBlank(line))
                continue;
        }
        if (line.ends_with('\\')) {
            // The backslash is dropped and no space is added, so the next line's leading spaces
            // are what separate its keys from the text before.
            logical += line.substr(0, line.size() - 1);
            continue;
        }
        logical += line;
        rules.push_back(LineParser(logical, first).Parse());
        logical.clear();
    }
    // Text ending on a backslash leaves a rule in progress, reported with the line it began on.
    if (!logical.empty())
        throw std::runtime_error("line " + std::to_string(first) + ": continued past the end of the file");
    return rules;
}

} // namespace corvane::test
