#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace corvane::app {

// The contents of a property list file (XML or binary) as Qt values:
// dictionaries as QVariantMap, arrays as QVariantList, and strings, numbers,
// booleans, dates and data as themselves. Invalid when the file is missing
// or cannot be read or parsed; a file that is there but is no regular file,
// is too large or nests too deep is reported naming it.
QVariant ReadPropertyList(const QString& path);
// The same for the bytes of a property list, without a report.
QVariant ParsePropertyList(const QByteArray& data);

} // namespace corvane::app
