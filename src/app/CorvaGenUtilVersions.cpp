/*
 * Version helpers of CorvaGenUtil: parsing dot-separated versions, comparing them, padding the
 * minor number, building version keys and checking firmware against per-product minimums. Every
 * comparison goes through ConvertVersionString and the lenient integer reader, so malformed parts
 * count as 0 rather than failing. IsCorvaFirmwareVersionOneDotOne looks up the product in the
 * minimum-version table and compares only the components that table row flags.
 */
#include "app/CorvaGenUtil.h"

#include <QStringList>

#include <array>
#include <climits>

namespace corvane::app {

namespace {

// Leading whitespace, an optional sign, then digits; 0 when there are none,
// and the nearest limit when the number does not fit.
int LenientInt(const QString& text)
{
    // "  12abc" gives 12, "-2147483648" gives INT_MIN and "99999999999" gives INT_MAX.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Stopping just past INT_MAX + 1 keeps the long long from overflowing; the digits after it
        // are not read.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int Sign(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Minimum firmware versions per product (video pid and audio pid), with the
// components they apply to.
struct MinimumVersion {
    const char* productKey;
    const char* minimum;
    bool video;
    bool audio;
    bool codec;
};

// A row is compared only on its flagged components, so a row with no flags never reports an old
// version.
constexpr std::array kMinimumVersions{
    MinimumVersion{"0C01_0C21", "2.6.5012", true, false, false},
    MinimumVersion{"0C02_0C22", "1.1.40", true, true, false},
    MinimumVersion{"0C03_0C23", "1.1", false, false, false},
    MinimumVersion{"0C04_0C24", "1.1.200", true, true, true},
};

} // namespace

CorvaGenUtil& CorvaGenUtil::SharedInstance()
{
    static CorvaGenUtil instance;
    return instance;
}

bool CorvaGenUtil::ConvertVersionString(const QString& version, int* major, int* minor, int* build)
{
    if (version.isEmpty())
        return false;
    // Parts past the third are ignored, and "abc" still succeeds with a major of 0.
    const QStringList parts = version.split(u'.');
    if (major && parts.size() > 0)
        *major = LenientInt(parts[0]);
    if (minor && parts.size() > 1)
        *minor = LenientInt(parts[1]);
    if (build && parts.size() > 2)
        *build = LenientInt(parts[2]);
    return true;
}

int CorvaGenUtil::CompareVersionString(const QString& a, const QString& b)
{
    int majorA = 0, minorA = 0, buildA = 0;
    int majorB = 0, minorB = 0, buildB = 0;
    // An empty a gives -1 even when b is empty too.
    if (!ConvertVersionString(a, &majorA, &minorA, &buildA))
        return -1;
    if (!ConvertVersionString(b, &majorB, &minorB, &buildB))
        return 1;
    // Missing components stay 0, so "2.1" compares equal to "2.1.0".
    if (majorA != majorB)
        return Sign(majorA, majorB);
    if (minorA != minorB)
        return Sign(minorA, minorB);
    return Sign(buildA, buildB);
}

QString CorvaGenUtil::PadVersionForLu(const QString& version)
{
    int major = 0, minor = 0, build = 0;
    if (!ConvertVersionString(version, &major, &minor, &build))
        return version;
    const auto components = version.split(u'.').size();
    QString padded = QString::number(major);
    if (components >= 2)
        padded += u'.' + QString::number(minor) + u'0';
    if (components >= 3)
        padded += u'.' + QString::number(build);
    return padded;
}

QString CorvaGenUtil::GenerateVersionKeyFromCombinedPid(const QString& combinedPid, const QString& videoVersion,
                                                        const QString& mcu2Version, const QString& audioVersion,
                                                        const QString& codecVersion)
{
    if (combinedPid.isEmpty())
        return {};
    QString key = combinedPid;
    // Parts are appended in the order ca, mu, ad, cd and empty ones are skipped; for example,
    // "0C02_0C22" with video 1.1 and audio 2.0 gives "0C02_0C22_ca_1.1_ad_2.0".
    if (!videoVersion.isEmpty())
        key = QStringLiteral("%1_ca_%2").arg(key, videoVersion);
    if (!mcu2Version.isEmpty())
        key = QStringLiteral("%1_mu_%2").arg(key, mcu2Version);
    if (!audioVersion.isEmpty())
        key = QStringLiteral("%1_ad_%2").arg(key, audioVersion);
    if (!codecVersion.isEmpty())
        key = QStringLiteral("%1_cd_%2").arg(key, codecVersion);
    return key;
}

QString CorvaGenUtil::GenerateVersionKeyFromVideoPid(const QString& videoPid, const QString& audioPid,
                                                     const QString& videoVersion, const QString& mcu2Version,
                                                     const QString& audioVersion, const QString& codecVersion)
{
    // CombineVideoPid upper-cases both ids, and an empty result means one of the ids was missing.
    const QString combinedPid = CombineVideoPid(videoPid.toUpper(), audioPid);
    if (combinedPid.isEmpty())
        return {};
    return GenerateVersionKeyFromCombinedPid(combinedPid, videoVersion, mcu2Version, audioVersion, codecVersion);
}

QString CorvaGenUtil::GenerateVersionKeyFromVideoVersion(const QString& videoVersion, const QString& audioVersion,
                                                         const QString& codecVersion)
{
    QString key;
    if (!videoVersion.isEmpty())
        key = QStringLiteral("ca_%1").arg(videoVersion);
    // The first part present carries no leading underscore, so audio 2.0 alone gives "ad_2.0".
    if (!audioVersion.isEmpty())
        key = key.isEmpty() ? QStringLiteral("ad_%1").arg(audioVersion)
                            : QStringLiteral("%1_ad_%2").arg(key, audioVersion);
    if (!codecVersion.isEmpty())
        key = key.isEmpty() ? QStringLiteral("cd_%1").arg(codecVersion)
                            : QStringLiteral("%1_cd_%2").arg(key, codecVersion);
    return key;
}

bool CorvaGenUtil::IsCorvaFirmwareVersionOneDotOne(const QString& combinedPid, const QString& videoFirmware,
                                                   const QString& audioFirmware, const QString& codecFirmware)
{
    if (combinedPid.isEmpty())
        return false;
    // Upper-casing makes the lookup case-insensitive; "0c04_0c24" with video 1.1.150 compares
    // below 1.1.200 and gives true. An empty firmware string counts as older, so a missing flagged
    // component also gives true.
    const QString productKey = combinedPid.toUpper();
    for (const auto& row : kMinimumVersions) {
        if (productKey != QLatin1String(row.productKey))
            continue;
        const QString minimum = QString::fromLatin1(row.minimum);
        return (row.video && CompareVersionString(videoFirmware, minimum) < 0) ||
               (row.audio && CompareVersionString(audioFirmware, minimum) < 0) ||
               (row.codec && CompareVersionString(codecFirmware, minimum) < 0);
    }
    // Products not in the table give false.
    return false;
}

} // namespace corvane::app
