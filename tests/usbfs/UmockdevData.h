#pragma once

#include <umockdev.h>

#include <cstddef>
#include <memory>

namespace corvane::test {

struct UmockdevDataUnref {
    void operator()(UMockdevIoctlData* data) const { g_object_unref(data); }
};
using UmockdevDataPtr = std::unique_ptr<UMockdevIoctlData, UmockdevDataUnref>;

// The memory an ioctl's argument points to at `offset`, copied from the
// client; changes go back to it when the ioctl completes. Null when the
// client's memory cannot be read.
inline UmockdevDataPtr ResolveIoctlData(UMockdevIoctlData* data, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    UmockdevDataPtr resolved(umockdev_ioctl_data_resolve(data, offset, length, &error));
    if (error)
        g_error_free(error);
    return resolved;
}

} // namespace corvane::test
