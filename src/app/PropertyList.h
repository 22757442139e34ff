#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace corvane::app {

// The contents of a property list file (XML or binary) as Qt values:
// dictionaries as QVariantMap, arrays as QVariantList, and strings, numbers,
// booleans, dates and data as themselves. Invalid when the file cannot be
// read or parsed.
QVariant ReadPropertyList(const QString& path);
// The same for the bytes of a property list.
QVariant ParsePropertyList(const QByteArray& data);

} // namespace corvane::app
