/*
 * Each Set or Unset first saves the variable's current value, and the destructor restores the
 * saved values.
 */
#include "support/ScopedEnv.h"

#include <cstdlib>

namespace corvane::test {

ScopedEnv::~ScopedEnv()
{
    // Reverse order makes a name changed twice end at its first saved value: X unset, Set X=a, Set
    // X=b saves (X, none), (X, a); restoring sets a, then unsets X.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void ScopedEnv::Set(const std::string& name, const std::string& value)
{
    Remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name)
{
    Remember(name);
    unsetenv(name.c_str());
}

void ScopedEnv::Remember(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

} // namespace corvane::test
