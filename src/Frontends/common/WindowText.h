#pragma once

#include <QColor>
#include <QString>

#include <string_view>

namespace corvane::frontend {

// The display text of a key.
QString Text(std::string_view key);

// Rich text of the window's fields: plain text escaped (line breaks kept),
// a link whose target is its own text, text in a colour.
QString PlainHtml(const QString& text);
QString LinkHtml(const QString& text);
QString ColouredHtml(const QString& text, const QColor& colour);
// The text a link made by LinkHtml stands for.
QString LinkText(const QString& href);
// The plain text a person reads in rich text, for a screen reader: without
// the joiners that keep a link on one line, with plain spaces.
QString ReadText(const QString& html);

} // namespace corvane::frontend
