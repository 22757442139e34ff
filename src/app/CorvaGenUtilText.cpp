/*
 * Text helpers of CorvaGenUtil: the exit-code marker, hexadecimal id parsing, VID/PID prefix
 * stripping, JSON conversion and string search. GenerateExitCodeString and ReadExitCodeFromString
 * form a pair built on JsonizeObject and DejsonizeString. CombineVideoPid and IsCorvaDevice build
 * on StripVidPidPrefix and ConvertHexString.
 */
#include "app/CorvaGenUtil.h"

#include "product/UsbIds.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>

#include <climits>

namespace corvane::app {

namespace {

// The same error text is given for failures in both JSON directions.
const QString kJsonError = QStringLiteral("Error converting string to json data");

// -1 marks a character that is not a hexadecimal digit.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString CorvaGenUtil::GenerateExitCodeString(int exitCode)
{
    // For exit code 3 the result is a percent sign, a pretty-printed object holding "exitCode": 3,
    // and a closing percent sign.
    const QString json = JsonizeObject(QVariantMap{{QStringLiteral("exitCode"), exitCode}});
    if (json.isEmpty())
        return {};
    return u'%' + json + u'%';
}

bool CorvaGenUtil::ReadExitCodeFromString(const QString& text, int* exitCode)
{
    if (text.isEmpty())
        return false;
    // Only the first piece that mentions exitCode, in any case, decides: if it does not parse, the
    // result is false and later pieces are not tried.
    for (const QString& piece : text.split(u'%')) {
        if (!piece.contains(QLatin1String("exitCode"), Qt::CaseInsensitive))
            continue;
        const QVariantMap object = DejsonizeString(piece).toMap();
        if (object.isEmpty())
            return false;
        if (exitCode)
            *exitCode = object.value(QStringLiteral("exitCode")).toInt();
        return true;
    }
    return false;
}

bool CorvaGenUtil::ConvertHexString(const QString& text, unsigned int* value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The 0x prefix is skipped only when a hex digit follows, so "0x" alone reads the leading 0
    // and gives 0 with true.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && i + 2 < text.size() &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    unsigned long long number = 0;
    const qsizetype start = i;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        // Accumulation stops once past UINT_MAX, but the digits are still consumed; "1FFFFFFFF"
        // gives UINT_MAX.
        if (number <= UINT_MAX)
            number = number * 16 + static_cast<unsigned>(HexDigit(text[i]));
    }
    // Without any digits the result is false and *value is left untouched.
    if (i == start)
        return false;
    if (value)
        *value = number > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(number);
    return true;
}

QString CorvaGenUtil::StripVidPidPrefix(const QString& text)
{
    QString stripped = text;
    // The whole string is upper-cased only when a prefix is present, so "vid_0c01" gives "0C01"
    // while "0c01" keeps its case.
    if (stripped.contains(QLatin1String("PID_"), Qt::CaseInsensitive))
        stripped = stripped.toUpper().remove(QLatin1String("PID_"));
    if (stripped.contains(QLatin1String("VID_"), Qt::CaseInsensitive))
        stripped = stripped.toUpper().remove(QLatin1String("VID_"));
    return stripped;
}

QString CorvaGenUtil::CombineVideoPid(const QString& videoPid, const QString& audioPid)
{
    const QString video = StripVidPidPrefix(videoPid).toUpper();
    const QString audio = StripVidPidPrefix(audioPid).toUpper();
    if (video.isEmpty() || audio.isEmpty())
        return {};
    return video + u'_' + audio;
}

bool CorvaGenUtil::IsCorvaDevice(const QString& vendorId)
{
    unsigned int value = 0;
    // Takes the same lenient forms as ConvertHexString, so "0x..." and leading spaces are
    // accepted.
    return ConvertHexString(vendorId, &value) && value == product::kCorvaVendorId;
}

QString CorvaGenUtil::JsonizeObject(const QVariant& object, QString* error)
{
    QJsonDocument document;
    // A QStringList is accepted as a list; any other type, null included, fails.
    if (object.typeId() == QMetaType::QVariantMap)
        document = QJsonDocument(QJsonObject::fromVariantMap(object.toMap()));
    else if (object.typeId() == QMetaType::QVariantList || object.typeId() == QMetaType::QStringList)
        document = QJsonDocument(QJsonArray::fromVariantList(object.toList()));
    else {
        if (error)
            *error = kJsonError;
        return {};
    }
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    // The trailing newline from toJson is dropped, so the percent delimiters sit right against the
    // braces.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QVariant CorvaGenUtil::DejsonizeString(const QString& text, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        if (error)
            *error = kJsonError;
        return {};
    }
    if (document.isObject())
        return document.object().toVariantMap();
    return document.array().toVariantList();
}

bool CorvaGenUtil::DoesString(const QString& string, const QString& part, bool caseSensitive)
{
    // A null string gives false; an empty non-null string reaches contains and also gives false.
    if (string.isNull() || part.isEmpty())
        return false;
    if (caseSensitive)
        return string.contains(part);
    const QLocale locale;
    return locale.toLower(string).contains(locale.toLower(part));
}

QString CorvaGenUtil::CurrentDateString(const QString& format)
{
    return QDateTime::currentDateTime().toString(format);
}

} // namespace corvane::app
