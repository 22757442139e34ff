/*
 * Maps version relations to fixed English texts, upper-cases ids and renames two image names for
 * display. Both relation lookups index an array by the enum's value and throw on any value past
 * the array's end.
 */
#include "Frontends/common/Models/TaskText.h"

#include <array>
#include <cctype>
#include <stdexcept>

namespace corvane::frontend {

const char* GetVersionRelationString(fwupdate::VersionRelation relation)
{
    static constexpr std::array<const char*, 5> kTexts{
        "Source or target version unknown",
        "Target version newer than current",
        "Target version same as current",
        "Target version older than current",
        "No update available",
    };
    // The enum's value is the index, so for example VersionRelation value 1 gives "Target version
    // newer than current".
    const auto index = static_cast<std::size_t>(relation);
    if (index >= kTexts.size())
        throw std::invalid_argument("Unknown enum value");
    return kTexts[index];
}

const char* RelationText(fwupdate::VersionRelation relation, const std::array<const char*, 4>& texts)
{
    const auto index = static_cast<std::size_t>(relation);
    // The table has four entries, so the value 4 ("No update available") throws here.
    if (index >= texts.size())
        throw std::invalid_argument("Unknown enum value");
    return texts[index];
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string DisplayImageName(const std::string& name)
{
    if (name == "AMIRACAST")
        return "MIRACAST";
    if (name == "WAUDIO")
        return "AUDIO";
    return name;
}

} // namespace corvane::frontend
