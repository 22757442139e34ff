#include "Frontends/common/WindowText.h"

#include "Frontends/common/Models/LocalizedString.h"

#include <QTextDocument>
#include <QUrl>

namespace corvane::frontend {

namespace {

constexpr QChar kWordJoiner(0x2060);

bool IsKatakana(QChar character)
{
    return character.unicode() >= 0x30A0 && character.unicode() <= 0x30FF;
}

// Small kana and the prolonged sound mark never start a line in Japanese.
bool NeverStartsALine(QChar character)
{
    static const QString kSmall =
        QStringLiteral("ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶーㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ");
    return kSmall.contains(character);
}

// Japanese may break a line between any two characters, but a reader
// expects a katakana word ("ページ") to stay whole and the characters that
// never start a line to stay with the one before.
QString KeepJapaneseWords(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && ((IsKatakana(text[i - 1]) && IsKatakana(text[i])) || NeverStartsALine(text[i])))
            kept += kWordJoiner;
        kept += text[i];
    }
    return kept;
}

} // namespace

QString Text(std::string_view key)
{
    return LocalizedString(key);
}

QString PlainHtml(const QString& text)
{
    QString html = KeepJapaneseWords(text).toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

QString LinkHtml(const QString& text)
{
    // A link reads as one word and breaks no line: its spaces do not break,
    // and word joiners hold together the characters of scripts that may
    // break between any two (Japanese).
    QString shown;
    for (const QChar character : text) {
        if (!shown.isEmpty() && !character.isLowSurrogate())
            shown += kWordJoiner;
        shown += character == u' ' ? QChar(QChar::Nbsp) : character;
    }
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)), shown.toHtmlEscaped());
}

QString ColouredHtml(const QString& text, const QColor& colour)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), PlainHtml(text));
}

QString LinkText(const QString& href)
{
    return QUrl::fromPercentEncoding(href.toUtf8());
}

QString ReadText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QString text = document.toPlainText();
    text.remove(kWordJoiner);
    text.replace(QChar(QChar::Nbsp), u' ');
    return text;
}

} // namespace corvane::frontend
