#pragma once

#include <QLocale>
#include <QString>

#include <string_view>

namespace corvane::frontend {

// The display text of a key, in the user's language: the translations of
// the bundle's Resources/translations/ (Qt ID-based, one id per key), the
// language chosen from the locale, English where it has no text. A key with
// no text in any language comes back as the key itself. Loads the
// translations on first use. Main thread only.
QString LocalizedString(std::string_view key);

// The language of the texts LocalizedString finds first ("ja", "en").
QString TranslationLanguage();

// Loads the translations for the locale in place of the ones loaded before
// (the first lookup loads them for the default locale).
void LoadTranslations(const QLocale& locale = QLocale());

} // namespace corvane::frontend
