#include "Frontends/common/WindowText.h"

#include "Frontends/common/Models/LocalizedString.h"

#include <QUrl>

namespace corvane::frontend {

QString Text(std::string_view key)
{
    return LocalizedString(key);
}

QString PlainHtml(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

QString LinkHtml(const QString& text)
{
    // A link breaks no line: it reads as one word.
    return QStringLiteral("<span style=\"white-space:nowrap\"><a href=\"%1\">%2</a></span>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)), text.toHtmlEscaped());
}

QString ColouredHtml(const QString& text, const QColor& colour)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), PlainHtml(text));
}

QString LinkText(const QString& href)
{
    return QUrl::fromPercentEncoding(href.toUtf8());
}

} // namespace corvane::frontend
