/*
 * Decides whether an XML or binary property list nests deeper than a limit, without building the
 * tree. XML is scanned as text and open elements are counted. The binary form is walked through
 * its offset table with an explicit stack instead of recursion. The height of each finished object
 * is remembered, so a shared object is measured only once, and a reference back to an object on
 * the current path is reported as endless depth.
 */
#include "platform/bundle/PropertyListDepth.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::platform {

namespace {

bool XmlNestsDeeperThan(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    std::size_t at = 0;
    // Skips to the end of the construct; false when the text ends first.
    const auto skipPast = [&text, &at](std::string_view end) {
        const std::size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
        return found != std::string_view::npos;
    };
    // Each '<' starts one construct. Comments, CDATA, processing instructions and document types
    // are skipped whole, so tags written inside them are not counted.
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            // A document type, whose internal subset may hold '>'.
            const std::size_t close = text.find('>', at);
            const std::size_t subset = text.find('[', at);
            // When neither character is found, both positions are npos and the plain '>' form is
            // used. A '[' before the first '>' marks an internal subset, which ends with "]>".
            if (subset < close)
                skipPast("]>");
            else
                skipPast(">");
        } else if (rest.starts_with("</")) {
            // Closing more elements than were opened leaves the count at zero instead of wrapping
            // around.
            if (depth > 0)
                --depth;
            skipPast(">");
        } else {
            // An opening tag that is never closed ends the scan.
            if (!skipPast(">"))
                break;
            // Here at is just past the '>', so at - 2 is the character before it. "<true/>" is
            // empty and adds nothing, while "<dict>" adds a level; with limit 32, the 33rd open
            // element returns true.
            if (text[at - 2] != '/' && ++depth > limit)
                return true;
        }
    }
    return false;
}

// The binary form: objects found through an offset table, containers
// holding references to other objects.
class BinaryList {
public:
    explicit BinaryList(std::string_view data) : data_(data) {}

    bool NestsDeeperThan(std::size_t limit)
    {
        constexpr std::size_t kTrailer = 32;
        if (data_.size() < 8 + kTrailer)
            return false;
        // The last 32 bytes are the trailer. It holds the offset and reference widths at bytes 6
        // and 7, then three big-endian 8-byte numbers: the object count, the top object and the
        // offset-table position.
        const std::size_t trailer = data_.size() - kTrailer;
        offsetSize_ = Byte(trailer + 6);
        refSize_ = Byte(trailer + 7);
        const auto count = Number(trailer + 8, 8);
        const auto top = Number(trailer + 16, 8);
        tableAt_ = Number(trailer + 24, 8).value_or(0);
        // Any trailer these checks reject is left for the reader to refuse. Holding the count to
        // the data size keeps the depth table below in proportion to the input.
        if (!count || !top || offsetSize_ == 0 || offsetSize_ > 8 || refSize_ == 0 || refSize_ > 8 ||
            *count > data_.size() || *top >= *count)
            return false;
        count_ = *count;
        // 0 not yet seen, kOpen on the current path, else the depth below.
        std::vector<std::uint32_t> depth(count_, 0);
        struct Step {
            std::uint64_t object;
            std::vector<std::uint64_t> children;
            std::size_t next = 0;
        };
        std::vector<Step> path;
        // Entering an object marks it open and pushes it with its children. An object counts as a
        // level even when it holds nothing, so a dictionary holding a string is two levels deep.
        const auto enter = [&](std::uint64_t object) {
            depth[object] = kOpen;
            path.push_back({object, Children(object), 0});
            return path.size() > limit;
        };
        if (enter(*top))
            return true;
        while (!path.empty()) {
            Step& step = path.back();
            // Once all children are done, the object's height is one more than its tallest child's
            // (an array of two strings gets 2), and the object leaves the path.
            if (step.next == step.children.size()) {
                std::uint32_t below = 0;
                for (const auto child : step.children)
                    below = std::max(below, depth[child]);
                depth[step.object] = below + 1;
                path.pop_back();
                continue;
            }
            const std::uint64_t child = step.children[step.next++];
            // A child that is already on the path is a cycle, reported as too deep.
            if (depth[child] == kOpen)
                return true;
            if (depth[child] == 0) {
                if (enter(child))
                    return true;
            } else if (path.size() + depth[child] > limit) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::uint32_t kOpen = UINT32_MAX;

    std::uint8_t Byte(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }

    std::optional<std::uint64_t> Number(std::uint64_t at, std::size_t size) const
    {
        // The check is written so that at + size cannot overflow; the value is read big-endian.
        if (at > data_.size() || size > data_.size() - at)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | Byte(at + i);
        return value;
    }

    // The objects an array, set or dictionary refers to; none for anything
    // else, or for references that lead nowhere (the reader refuses those).
    std::vector<std::uint64_t> Children(std::uint64_t object) const
    {
        // Each offset entry is offsetSize_ bytes wide, so the entry for object n starts at
        // tableAt_ + n * offsetSize_.
        const auto offset = Number(tableAt_ + object * offsetSize_, offsetSize_);
        if (!offset || *offset >= data_.size())
            return {};
        const std::uint8_t marker = Byte(*offset);
        const std::uint8_t type = marker >> 4;
        // A high nibble of 0xA is an array, 0xC a set and 0xD a dictionary. The low nibble holds
        // the count, so marker 0xA3 is an array of three.
        if (type != 0xA && type != 0xC && type != 0xD)
            return {};
        std::uint64_t at = *offset + 1;
        std::optional<std::uint64_t> size = marker & 0x0F;
        if (*size == 0x0F) {
            // The count follows as an integer object.
            if (at >= data_.size() || Byte(at) >> 4 != 0x1)
                return {};
            // The low two bits of the integer marker give its width as a power of two, so 0x11
            // means a 2-byte count.
            const std::size_t bytes = std::size_t{1} << (Byte(at) & 0x03);
            size = Number(at + 1, bytes);
            at += 1 + bytes;
        }
        if (!size || *size > data_.size() || at > data_.size())
            return {};
        // A dictionary lists all of its key references and then all of its value references, hence
        // twice the count.
        const std::uint64_t refs = type == 0xD ? *size * 2 : *size;
        // Checked before the reserve, so a forged count cannot ask for more memory than the
        // remaining data could hold references for.
        if (refs > (data_.size() - at) / refSize_)
            return {};
        std::vector<std::uint64_t> children;
        children.reserve(refs);
        for (std::uint64_t i = 0; i < refs; ++i) {
            const auto child = Number(at + i * refSize_, refSize_);
            // One reference out of range drops all of the object's children and leaves the reader
            // to refuse the list.
            if (!child || *child >= count_)
                return {};
            children.push_back(*child);
        }
        return children;
    }

    std::string_view data_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t tableAt_ = 0;
    std::uint64_t count_ = 0;
};

} // namespace

bool NestsDeeperThan(std::string_view data, std::size_t limit)
{
    // Binary lists begin with the "bplist" magic; anything else is scanned as XML.
    if (data.starts_with("bplist"))
        return BinaryList(data).NestsDeeperThan(limit);
    return XmlNestsDeeperThan(data, limit);
}

} // namespace corvane::platform
