/*
 * Parses S-record image bytes in three stages: bytes into lines, lines into checked records,
 * records into blocks. S19Image keeps the blocks of its last Parse and answers byte lookups and
 * counts only while parsed_ is set. LayoutProblem checks that the records fit the EEPROM without
 * overlapping.
 */
#include "fwupdate/backend/S19Image.h"

#include "product/CameraImages.h"

#include <algorithm>
#include <cstdio>

namespace corvane::fwupdate::backend {

namespace {

bool IsLetterOrDigit(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Returns -1 for any character that is not a hexadecimal digit, so callers can reject the record.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte written as two hexadecimal digits at `at`.
std::optional<std::uint8_t> HexByte(const std::string& line, std::size_t at)
{
    if (at + 2 > line.size())
        return std::nullopt;
    const int high = HexDigit(line[at]);
    const int low = HexDigit(line[at + 1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    // For example, the digits "3F" give 3 << 4 | 15 = 63.
    return static_cast<std::uint8_t>(high << 4 | low);
}

struct Record {
    char type;
    std::uint16_t address;
    std::vector<std::uint8_t> data;
};

// "S", the type, the byte count, the 16-bit address, the data bytes and the
// checksum, each byte as two hexadecimal digits.
std::optional<Record> ParseRecord(const std::string& line)
{
    // Only header, data and end records are accepted; any other type rejects the whole file.
    if (line.size() < 2 || line[0] != 'S' || (line[1] != '0' && line[1] != '1' && line[1] != '9'))
        return std::nullopt;
    const auto count = HexByte(line, 2);
    const auto addressHigh = HexByte(line, 4);
    const auto addressLow = HexByte(line, 6);
    // The count covers the address, the data and the checksum.
    if (!count || !addressHigh || !addressLow || *count < 3 || line.size() - 8 != 2u * *count - 4)
        return std::nullopt;
    // A line that gets here has 8 characters of type, count and address, then two digits per data
    // byte and two for the checksum: with count 5 it is 14 characters and holds 2 data bytes.
    Record record{line[1], static_cast<std::uint16_t>(*addressHigh << 8 | *addressLow), {}};
    // The checksum is the low byte of the ones' complement of count, address and data summed:
    // count 3 at address 0000 sums to 3, so the line is "S1030000FC".
    unsigned sum = *count + *addressHigh + *addressLow;
    // Stops before the last two digits, which hold the checksum rather than data.
    for (std::size_t at = 8; at + 2 < line.size(); at += 2) {
        const auto byte = HexByte(line, at);
        if (!byte)
            return std::nullopt;
        record.data.push_back(*byte);
        sum += *byte;
    }
    const auto checksum = HexByte(line, line.size() - 2);
    if (!checksum || *checksum != static_cast<std::uint8_t>(~sum))
        return std::nullopt;
    return record;
}

std::string Hex(std::size_t address)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04zx", address);
    return text;
}

} // namespace

bool SplitBinaryIntoLines(const std::vector<unsigned char>& data, std::vector<std::string>& lines)
{
    // On a bad byte the lines found before it stay in `lines`, and the part of the line being
    // collected is dropped.
    lines.clear();
    std::string line;
    for (const unsigned char c : data) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(std::move(line));
            line.clear();
        } else if (IsLetterOrDigit(c)) {
            line.push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    return true;
}

bool ParseS19(const std::vector<std::string>& lines, std::vector<S19Block>& blocks)
{
    blocks.clear();
    if (lines.empty())
        return false;
    // Data records that come before any header go into a block whose header address is 0.
    S19Block current;
    for (const auto& line : lines) {
        auto record = ParseRecord(line);
        if (!record)
            return false;
        switch (record->type) {
        case '0':
            // A new header discards data records not yet closed by an end record.
            current = S19Block{record->address, std::move(record->data), {}};
            break;
        case '1':
            current.records.emplace_back(record->address, std::move(record->data));
            break;
        case '9':
            // The block stays current: records that follow without a new
            // header are added to it.
            blocks.push_back(current);
            break;
        }
    }
    return true;
}

bool S19Image::Parse(const std::vector<unsigned char>& data)
{
    // Cleared before parsing, so a failed parse leaves only the blocks that ended before the bad
    // line, and parsed_ false keeps lookups from using them.
    blocks_.clear();
    std::vector<std::string> lines;
    parsed_ = SplitBinaryIntoLines(data, lines) && ParseS19(lines, blocks_);
    return parsed_;
}

void S19Image::Clear()
{
    // Only the flag is reset: lookups and counts answer nothing afterwards, while Blocks() still
    // returns the last blocks.
    parsed_ = false;
}

std::optional<std::uint8_t> S19Image::ReadImageByte(std::uint16_t address) const
{
    if (!parsed_)
        return std::nullopt;
    for (const auto& block : blocks_) {
        for (const auto& [start, data] : block.records) {
            // The sum is computed wider than 16 bits, so a record ending at 0xFFFF does not wrap:
            // a 4-byte record at 0x000E answers address 0x0010 with its third byte.
            if (address >= start && address < start + data.size())
                return data[address - start];
        }
    }
    return std::nullopt;
}

std::size_t S19Image::CountImageBytes() const
{
    if (!parsed_)
        return 0;
    std::size_t count = 0;
    for (const auto& block : blocks_) {
        for (const auto& record : block.records)
            count += record.second.size();
    }
    return count;
}

std::optional<std::string> S19Image::LayoutProblem() const
{
    // First address and one past the last of every record that holds bytes.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const auto& block : blocks_) {
        for (const auto& [start, data] : block.records) {
            if (data.empty())
                continue;
            // Widened before adding, so a 4-byte record at 0xFFFE ends at 0x10002 instead of
            // wrapping to 2.
            const std::size_t end = std::size_t{start} + data.size();
            // `end` is one past the last address, so a record that ends exactly at the EEPROM's
            // last byte passes.
            if (end > product::kEepromBytes)
                return "the record at 0x" + Hex(start) + " reaches past the end of the EEPROM at 0x" +
                       Hex(product::kEepromBytes - 1);
            ranges.emplace_back(start, end);
        }
    }
    // After sorting by start, any overlap shows up between neighbours: if a record overlaps a
    // later one, it also overlaps the record sorted right after it.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        // For example, ranges [0x10, 0x14) and [0x12, 0x13) overlap because 0x12 < 0x14, and
        // 0x0012 is reported.
        if (ranges[i].first < ranges[i - 1].second)
            return "the records at 0x" + Hex(ranges[i - 1].first) + " and 0x" + Hex(ranges[i].first) +
                   " both cover address 0x" + Hex(ranges[i].first);
    }
    return std::nullopt;
}

} // namespace corvane::fwupdate::backend
