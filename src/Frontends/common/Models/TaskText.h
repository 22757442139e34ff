#pragma once

#include "fwupdate/Records.h"

#include <array>
#include <string>

namespace corvane::frontend {

// The task listing's text for a relation, including 4, "No update
// available". Throws std::invalid_argument for a value above 4.
const char* GetVersionRelationString(fwupdate::VersionRelation relation);

// The text of a relation in a table of the four named relations. Throws
// std::invalid_argument for any other value.
const char* RelationText(fwupdate::VersionRelation relation, const std::array<const char*, 4>& texts);

// Each byte through the C toupper.
std::string UpperCase(std::string text);

// How an image name reads in listings: "AMIRACAST" as "MIRACAST", "WAUDIO" as "AUDIO".
std::string DisplayImageName(const std::string& name);

} // namespace corvane::frontend
