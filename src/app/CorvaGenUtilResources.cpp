/*
 * Locale and bundle-resource queries for CorvaGenUtil. GetPathForResources picks a language code:
 * Japanese when IsJapaneseLocale holds, otherwise the primary subtag of the first UI language. It
 * then looks for that language's .lproj file under the main bundle's resource folder and falls
 * back to English. The property-list readers give empty values for empty inputs.
 */
#include "app/CorvaGenUtil.h"

#include "app/PropertyList.h"
#include "platform/bundle/Bundle.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <filesystem>

namespace corvane::app {

namespace {

QString LanguageCodeOf(const QString& localeName)
{
    // Reduces a locale name to its language code, so "ja-JP" gives "ja" and "en-US" gives "en".
    return QLocale::languageToCode(QLocale(localeName).language());
}

// Resources/[<directory>/]<language>.lproj/<name>[.<type>] of the main bundle.
QString LocalizedResource(const QString& name, const QString& type, const QString& directory, const QString& language)
{
    // An empty language gives a null string, which GetPathForResources treats as not found.
    if (language.isEmpty())
        return {};
    std::filesystem::path folder = platform::Bundle::Main().ResourceDir();
    if (!directory.isEmpty())
        folder /= directory.toStdString();
    const QString fileName = type.isEmpty() ? name : name + u'.' + type;
    const auto path = folder / (language + QStringLiteral(".lproj")).toStdString() / fileName.toStdString();
    const QFileInfo info(QString::fromStdString(path.string()));
    // Only a regular file counts; a folder with that name is not a match.
    return info.isFile() ? info.filePath() : QString();
}

} // namespace

QString CorvaGenUtil::GetCurrentLanguageCode()
{
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return {};
    // Keeps the part before the first dash, so "en-US" gives "en" and "zh-Hant-TW" gives "zh".
    return languages.first().section(u'-', 0, 0);
}

bool CorvaGenUtil::IsJapaneseLocale()
{
    return GetCurrentLanguageCode() == LanguageCodeOf(QStringLiteral("ja-JP"));
}

QString CorvaGenUtil::GetCurrentLocale()
{
    const QLocale locale;
    QString name = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return name;
}

QString CorvaGenUtil::GetCurrentTimeZone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QString CorvaGenUtil::GetPathForResources(const QString& name, const QString& type, const QString& directory)
{
    const QString language = IsJapaneseLocale() ? LanguageCodeOf(QStringLiteral("ja-JP")) : GetCurrentLanguageCode();
    const QString path = LocalizedResource(name, type, directory, language);
    // Tested with isNull because LocalizedResource returns a null QString when nothing is found.
    if (!path.isNull())
        return path;
    return LocalizedResource(name, type, directory, LanguageCodeOf(QStringLiteral("en-US")));
}

QString CorvaGenUtil::GetBundleVersion()
{
    const auto version = platform::Bundle::Main().InfoString("CFBundleShortVersionString");
    return version ? QString::fromStdString(*version) : QString();
}

QVariantMap CorvaGenUtil::GetPropertyListDictionary(const QString& path)
{
    if (path.isEmpty())
        return {};
    // toMap gives an empty map when the root is not a dictionary.
    return ReadPropertyList(path).toMap();
}

QVariant CorvaGenUtil::GetValueForKey(const QString& key, const QString& path)
{
    if (key.isEmpty() || path.isEmpty())
        return {};
    return GetPropertyListDictionary(path).value(key);
}

} // namespace corvane::app
