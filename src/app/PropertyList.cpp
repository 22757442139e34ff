/*
 * Turns property-list bytes into Qt values. ReadPropertyList loads a regular file, capped at
 * platform::kPropertyListLimit, and reports its failures. ParsePropertyList checks nesting depth
 * on the raw bytes, has libplist build a node tree, and ToVariant walks that tree recursively to
 * produce a QVariant. The tree is owned by a unique_ptr with PlistDeleter, so it is freed once
 * conversion ends. Strings and data that libplist hands out as copies are released with std::free
 * once Qt holds its own copy.
 */
#include "app/PropertyList.h"

#include "platform/bundle/PropertyListDepth.h"
#include "platform/files/RegularFile.h"
#include "platform/log/Diagnostics.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::app {

namespace {

// Lets std::unique_ptr release a libplist root node through plist_free.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};

// Property list dates count from the start of 2001 (UTC).
constexpr qint64 kPlistEpochSeconds = 978307200;

// Copies a libplist-allocated C string into a QString and frees the original; used for dictionary
// keys, which plist_dict_next_item hands over as owned copies.
QString TakeString(char* value)
{
    const QString result = QString::fromUtf8(value);
    std::free(value);
    return result;
}

// Converts one node and, for arrays and dictionaries, every descendant by recursion. Unsigned
// integers become qint64, dates become a UTC QDateTime and data becomes a QByteArray. Any node
// type not listed yields an invalid QVariant, which is then stored as such inside a list or map.
QVariant ToVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        // The pointer form takes the stored length: a string holding a NUL
        // byte trips an assertion inside the copying form.
        std::uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(value, static_cast<qsizetype>(length));
    }
    case PLIST_DATA: {
        char* value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        const QByteArray data(value, static_cast<qsizetype>(length));
        std::free(value);
        return data;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Seconds are moved to the Unix epoch before scaling, and microseconds are truncated to
        // milliseconds. For example, seconds 10 and microseconds 2500 give (978307200 + 10) * 1000
        // + 2.
        return QDateTime::fromMSecsSinceEpoch((kPlistEpochSeconds + seconds) * 1000 + microseconds / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            list.append(ToVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // A null key marks the end of the dictionary; the iterator is released after the loop.
            if (!key)
                break;
            // QVariantMap keeps its keys sorted, so the file's key order is lost; a key seen twice
            // would keep the later value.
            map.insert(TakeString(key), ToVariant(value));
        }
        std::free(iterator);
        return map;
    }
    default:
        return {};
    }
}

} // namespace

QVariant ParsePropertyList(const QByteArray& data)
{
    // Too-deep input is refused before libplist builds anything, with an invalid result and no
    // report.
    if (platform::NestsDeeperThan(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))))
        return {};
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return {};
    // Ownership is taken only after the null check, so the deleter never receives null.
    const std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter> owned(root);
    return ToVariant(root);
}

QVariant ReadPropertyList(const QString& path)
{
    const std::string name = path.toStdString();
    try {
        // Follows links and caps the size. An empty result means nothing is there to read and is
        // not reported; a std::runtime_error it throws is reported below.
        const auto data = platform::ReadRegularFile(name, platform::FollowLinks::Yes, platform::kPropertyListLimit);
        if (!data)
            return {};
        // Checked here as well as in ParsePropertyList so that a too-deep file gets a report
        // naming it; the check there only returns an invalid value.
        if (platform::NestsDeeperThan(*data))
            throw std::runtime_error("is nested deeper than " + std::to_string(platform::kPropertyListDepthLimit) +
                                     " levels");
        return ParsePropertyList(QByteArray::fromStdString(*data));
    } catch (const std::runtime_error& error) {
        // Each error text is worded to follow "it", for example "Unable to read the property list
        // /x.plist: it is nested deeper than N levels."
        platform::ReportDiagnostic(platform::DiagnosticLevel::Error,
                                   "Unable to read the property list " + name + ": it " + error.what() + ".");
        return {};
    }
}

} // namespace corvane::app
