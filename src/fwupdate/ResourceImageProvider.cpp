#include "fwupdate/ResourceImageProvider.h"

#include "platform/bundle/Bundle.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <optional>

namespace corvane::fwupdate {

using Bytes = std::vector<unsigned char>;

struct ResourceImageProvider::Impl {
    std::string name;
    std::string path;
    std::shared_ptr<const Bytes> data;
    std::uint64_t length = 0;
};

namespace {

std::optional<Bytes> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size < 0)
        return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!in)
        return std::nullopt;
    return bytes;
}

} // namespace

ResourceImageProvider::ResourceImageProvider(const std::string& name) : impl_(std::make_unique<Impl>())
{
    impl_->name = name;
}

ResourceImageProvider::~ResourceImageProvider() = default;

bool ResourceImageProvider::Open()
{
    const auto path = platform::Bundle::Main().PathForResource(impl_->name, "bin");
    if (!path)
        return false;
    auto bytes = ReadWholeFile(path->string());
    if (!bytes || bytes->empty())
        return false;
    impl_->length = bytes->size();
    impl_->data = std::make_shared<const Bytes>(std::move(*bytes));
    impl_->path = path->string();
    return true;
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
    try {
        contents.resize(impl_->data->size());
    } catch (const std::exception&) {
        contents.clear();
        return false;
    }
    std::copy(impl_->data->begin(), impl_->data->end(), contents.begin());
    return true;
}

bool ResourceImageProvider::WriteTo(std::string path) const
{
    if (!impl_->data)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(impl_->data->data()), static_cast<std::streamsize>(impl_->data->size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace corvane::fwupdate
