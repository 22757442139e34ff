// The exit-code string reader on any text, and on the written form of a code
// inside that text.
#include "app/CorvaGenUtil.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using corvane::app::CorvaGenUtil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int code = 0;
    CorvaGenUtil::ReadExitCodeFromString(text, &code);
    CorvaGenUtil::ReadExitCodeFromString(text, nullptr);

    // Console output around the string, without a "%" or an "exitCode" of
    // its own, does not hide it.
    if (size < 4 || text.contains(u'%') || text.contains(QLatin1String("exitcode"), Qt::CaseInsensitive))
        return 0;
    int written = 0;
    std::memcpy(&written, data, sizeof written);
    int read = 0;
    const QString output = text + CorvaGenUtil::GenerateExitCodeString(written) + text;
    if (!CorvaGenUtil::ReadExitCodeFromString(output, &read) || read != written)
        std::abort();
    return 0;
}
