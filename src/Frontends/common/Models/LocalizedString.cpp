/*
 * Keeps one process-wide pair of Qt translators, one for the user's language and one for English,
 * loaded lazily on the first lookup. Lookups try the local translator, then the English one, and
 * finally fall back to the key. LoadTranslations replaces both translators each time it is called.
 */
#include "Frontends/common/Models/LocalizedString.h"

#include "platform/bundle/Bundle.h"

#include <QByteArray>
#include <QTranslator>

#include <memory>

namespace corvane::frontend {

namespace {

struct Translations {
    // The user's language first, English behind it.
    std::unique_ptr<QTranslator> local;
    std::unique_ptr<QTranslator> english;
    bool loaded = false;
};

Translations& Loaded()
{
    static Translations translations;
    return translations;
}

} // namespace

void LoadTranslations(const QLocale& locale)
{
    Translations& translations = Loaded();
    const QString directory =
        QString::fromStdString((platform::Bundle::Main().ResourceDir() / "translations").string());
    translations.english = std::make_unique<QTranslator>();
    // A file that fails to load leaves a null translator, which every lookup then skips.
    if (!translations.english->load(QStringLiteral("corva_en"), directory))
        translations.english.reset();
    translations.local = std::make_unique<QTranslator>();
    if (!translations.local->load(locale, QStringLiteral("corva"), QStringLiteral("_"), directory))
        translations.local.reset();
    // loaded is set even when both loads fail, so a missing translation directory is not searched
    // again on every lookup.
    translations.loaded = true;
}

QString TranslationLanguage()
{
    Translations& translations = Loaded();
    if (!translations.loaded)
        LoadTranslations();
    // Without a local translator the language is reported as English, even if the English file
    // failed to load too.
    return translations.local ? translations.local->language() : QStringLiteral("en");
}

QString LocalizedString(std::string_view key)
{
    Translations& translations = Loaded();
    if (!translations.loaded)
        LoadTranslations();
    const QByteArray id(key.data(), static_cast<qsizetype>(key.size()));
    for (const QTranslator* translator : {translations.local.get(), translations.english.get()}) {
        if (!translator)
            continue;
        // ID-based translations have no context.
        const QString text = translator->translate(nullptr, id.constData());
        // An empty result means the translator has no text for the id, so the next one is tried.
        if (!text.isEmpty())
            return text;
    }
    // With no text anywhere, the key's own bytes are returned as UTF-8.
    return QString::fromUtf8(id);
}

} // namespace corvane::frontend
