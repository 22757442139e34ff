#include "Frontends/common/LogRedaction.h"

#include <QString>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace corvane::frontend {

namespace {

// A letter, digit or character that user and host names are made of.
bool IsNamePart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Replaces each whole occurrence: one that no name character borders, but
// for a full stop that ends a sentence after it. A folder starts with '/',
// before which anything goes.
void ReplaceWhole(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        const std::size_t end = at + what.size();
        const bool startsWhole = at == 0 || !IsNamePart(text[at - 1]) || what.front() == '/';
        const bool endsSentence =
            text[end] == '.' && (end + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[end + 1])));
        const bool endsWhole = end == text.size() || !IsNamePart(text[end]) || endsSentence;
        if (startsWhole && endsWhole) {
            text.replace(at, what.size(), with);
            at += with.size();
        } else {
            ++at;
        }
    }
}

// Longer first, so that a name that holds another is replaced whole.
void ReplaceEach(std::string& text, std::vector<std::string> whats, const std::string& with)
{
    std::sort(whats.begin(), whats.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& what : whats)
        ReplaceWhole(text, what, with);
}

void AddTo(std::vector<std::string>& list, const char* value)
{
    if (value && *value)
        list.emplace_back(value);
}

} // namespace

PersonalDetails PersonalDetails::OfThisProcess()
{
    PersonalDetails details;
    AddTo(details.homeFolders, std::getenv("HOME"));
    AddTo(details.userNames, std::getenv("USER"));
    AddTo(details.userNames, std::getenv("LOGNAME"));
    if (const passwd* account = getpwuid(geteuid())) {
        AddTo(details.homeFolders, account->pw_dir);
        AddTo(details.userNames, account->pw_name);
    }
    const std::string host = QSysInfo::machineHostName().toStdString();
    AddTo(details.hostNames, host.c_str());
    AddTo(details.hostNames, host.substr(0, host.find('.')).c_str());
    return details;
}

std::string Redacted(std::string log, const PersonalDetails& details)
{
    std::vector<std::string> folders;
    for (std::string folder : details.homeFolders) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.size() > 1)
            folders.push_back(folder);
    }
    ReplaceEach(log, folders, "~");
    ReplaceEach(log, details.hostNames, "<host>");
    ReplaceEach(log, details.userNames, "<user>");
    return log;
}

} // namespace corvane::frontend
