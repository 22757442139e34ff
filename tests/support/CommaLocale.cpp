/*
 * Compiles a comma-decimal locale into a temporary directory and selects it for LC_NUMERIC.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace corvane::test {

CommaLocale::CommaLocale()
{
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return;
    // LOCPATH makes setlocale look in the temporary directory; when localedef fails, Active stays
    // false.
    setenv("LOCPATH", dir_.Path().c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

} // namespace corvane::test
