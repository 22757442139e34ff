/*
 * Turns a firmware error code into its localized text by looking the code up in the error-code key
 * table.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/LocalizedString.h"
#include "fwupdate/ErrorCodes.h"

#include <algorithm>

namespace corvane::frontend {

bool GetErrorCodeDescription(int code, std::string& description)
{
    const auto& keys = fwupdate::kErrorCodeKeys;
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [code](const fwupdate::ErrorCodeKey& entry) { return entry.code == code; });
    if (found == keys.end())
        return false;
    description = LocalizedString(found->key).toStdString();
    return true;
}

} // namespace corvane::frontend
