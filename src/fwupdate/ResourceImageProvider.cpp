/*
 * Loads a named firmware image from the main bundle's resource directory, accepts it only when its
 * SHA-256 digest matches the bundle's digest list, and serves the accepted bytes through several
 * read paths. Open reads and checks the file, and only on success replaces the held bytes, length
 * and path in the shared Impl. Every failure goes through Impl::Fail, which logs a reason only
 * when it differs from the last one. Close drops the held bytes. The content accessors,
 * ShareContents and WriteTo all read the same shared buffer, so a pointer handed out by
 * ShareContents keeps its bytes alive after a later Open or Close.
 */
#include "fwupdate/ResourceImageProvider.h"

#include "fwupdate/ImageDigests.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/RegularFile.h"
#include "product/CameraImages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

namespace corvane::fwupdate {

using Bytes = std::vector<unsigned char>;

struct ResourceImageProvider::Impl {
    std::string name;
    std::string path;
    std::shared_ptr<const Bytes> data;
    std::uint64_t length = 0;
    std::atomic<util::ILogger*> logger{nullptr};
    // The reason last reported, so that the record queries that each try to
    // open the image do not repeat it.
    std::string lastFailure;

    // Returns false so that callers can write `return Fail(...)`. A reason equal to the last one
    // is not logged again until a successful Open clears lastFailure: two failing Opens on the
    // same missing file log once.
    bool Fail(const std::string& reason)
    {
        if (reason != lastFailure) {
            lastFailure = reason;
            // The logger is loaded once into a local, so the pointer that is tested is the one
            // that is called.
            if (util::ILogger* log = logger)
                log->Log(util::LogLevel::Error, reason);
        }
        return false;
    }

    // Nothing from an image that is not listed, or not as listed, in the
    // bundle's digest list: a damaged image must never reach the camera.
    bool Verified(const std::filesystem::path& resources, const std::string& fileName, const Bytes& bytes)
    {
        // The digest list sits in the same resource directory as the image and is keyed by the
        // full file name, ".bin" included.
        const auto list = resources / kImageDigestsFileName;
        std::optional<std::map<std::string, std::string>> digests;
        try {
            digests = ReadImageDigests(list);
        } catch (const std::runtime_error& error) {
            return Fail("Unable to read the firmware image digest list " + list.string() + ": " + error.what() +
                        "; the image " + fileName + " is not used.");
        }
        // An empty optional and a thrown runtime_error both reject the image; they differ only in
        // the message.
        if (!digests)
            return Fail("Unable to read the firmware image digest list " + list.string() + "; the image " + fileName +
                        " is not used.");
        const auto listed = digests->find(fileName);
        if (listed == digests->end())
            return Fail("Firmware image " + fileName + " is not in the digest list " + list.string() +
                        "; it is not used.");
        // The comparison is exact text equality, so the list entry must be written in the same
        // form Sha256Text produces.
        if (Sha256Text(bytes) != listed->second)
            return Fail("Firmware image " + fileName + " is damaged: its SHA-256 digest differs from the one in " +
                        list.string() + "; it is not used.");
        return true;
    }
};

ResourceImageProvider::ResourceImageProvider(const std::string& name) : impl_(std::make_unique<Impl>())
{
    impl_->name = name;
}

ResourceImageProvider::~ResourceImageProvider() = default;

bool ResourceImageProvider::Open()
{
    const platform::Bundle bundle = platform::Bundle::Main();
    // A name of "main" looks for "main.bin".
    const std::string fileName = impl_->name + ".bin";
    const auto path = bundle.ResourceDir() / fileName;
    std::shared_ptr<const Bytes> bytes;
    try {
        // An unchanged image read again is the one already held: loading it
        // again never holds two copies.
        bytes = platform::ReadRegularFileBytes(path, platform::FollowLinks::Yes, product::kFlashBytes, impl_->data);
    } catch (const std::runtime_error& error) {
        return impl_->Fail("Unable to read firmware image " + path.string() + ": it " + error.what() + ".");
    }
    // A null result means the file was not found; an empty file is rejected separately just below.
    if (!bytes)
        return impl_->Fail("Unable to find firmware image " + path.string() + ".");
    if (bytes->empty())
        return impl_->Fail("Firmware image " + path.string() + " is empty.");
    if (!impl_->Verified(bundle.ResourceDir(), fileName, *bytes))
        return false;
    // Clearing the last reason means a failure after a success is logged even when it repeats an
    // earlier reason.
    impl_->lastFailure.clear();
    // The length is taken before `bytes` is moved from on the next line.
    impl_->length = bytes->size();
    impl_->data = std::move(bytes);
    impl_->path = path.string();
    return true;
}

void ResourceImageProvider::SetLogger(util::ILogger* logger)
{
    impl_->logger = logger;
}

void ResourceImageProvider::Close()
{
    impl_->data.reset();
}

bool ResourceImageProvider::IsOpen()
{
    return impl_->data != nullptr;
}

std::string ResourceImageProvider::GetSourceType() const
{
    return "embedded image";
}

std::string ResourceImageProvider::GetSourceName() const
{
    return impl_->name;
}

Bytes ResourceImageProvider::GetContents() const
{
    if (!impl_->data)
        return {};
    return *impl_->data;
}

bool ResourceImageProvider::GetContents(Bytes& contents) const
{
    if (!impl_->data)
        return true;
    // If resize throws, the vector is cleared and false is returned, so the caller never gets a
    // wrongly sized buffer.
    try {
        contents.resize(impl_->data->size());
    } catch (const std::exception&) {
        contents.clear();
        return false;
    }
    std::copy(impl_->data->begin(), impl_->data->end(), contents.begin());
    return true;
}

std::shared_ptr<const Bytes> ResourceImageProvider::ShareContents() const
{
    // A closed provider returns a new empty vector rather than null, so callers can always
    // dereference the result.
    if (!impl_->data)
        return std::make_shared<const Bytes>();
    return impl_->data;
}

bool ResourceImageProvider::WriteTo(std::string path) const
{
    if (!impl_->data)
        return false;
    // Any existing file is truncated. A failure to open, write or close leaves the stream false,
    // and that is what gets returned.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(impl_->data->data()), static_cast<std::streamsize>(impl_->data->size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace corvane::fwupdate
