#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::fwupdate::backend {

// One block of an S-record image: the header record (S0) and the data
// records (S1) up to its end record (S9).
struct S19Block {
    std::uint16_t headerAddress = 0;
    std::vector<std::uint8_t> header;
    // EEPROM address and data bytes, in file order.
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> records;
};

// The lines of S-record text: letters and digits, ended by CR or LF; empty
// lines are dropped and text after the last line end is not a line. False
// for any other byte.
bool SplitBinaryIntoLines(const std::vector<unsigned char>& data, std::vector<std::string>& lines);

// Parses S0, S1 and S9 lines into blocks, replacing what `blocks` held. False
// for any other line, a malformed or miscounted record, a wrong checksum, or
// no lines at all.
bool ParseS19(const std::vector<std::string>& lines, std::vector<S19Block>& blocks);

// The EEPROM image: the blocks of the last parse, consulted only while that
// parse succeeded.
class S19Image {
public:
    // Parses the image text afresh.
    bool Parse(const std::vector<unsigned char>& data);
    void Clear();
    bool Parsed() const { return parsed_; }
    const std::vector<S19Block>& Blocks() const { return blocks_; }

    // The byte of the first record, in file order, that covers the address;
    // nothing when none does or the image is not parsed.
    std::optional<std::uint8_t> ReadImageByte(std::uint16_t address) const;
    // The data bytes of all records; 0 when the image is not parsed.
    std::size_t CountImageBytes() const;
    // Why the records cannot all go to the camera's EEPROM as they are: one
    // reaches past its end (its addresses would wrap to 0), or two cover the
    // same address (which one the camera keeps would depend on the order).
    // Nothing when they can.
    std::optional<std::string> LayoutProblem() const;

private:
    bool parsed_ = false;
    std::vector<S19Block> blocks_;
};

} // namespace corvane::fwupdate::backend
