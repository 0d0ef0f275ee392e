/*
 * Reads and writes 16- and 32-bit unsigned integers at a byte offset in a span, in big- or
 * little-endian order, and gives the value of one hexadecimal digit. No helper checks bounds, so
 * offset plus the width must lie inside the span.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kilvar {

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(char c)
{
    // '7' gives 7, 'b' and 'B' both give 11, and 'g' gives -1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Fixed-layout records are built from and read into bytes with these helpers, one byte at a time,
// so that the host's own byte order never leaks into a stored layout.

inline std::uint16_t getBigEndian16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The bytes are promoted to int before the shift, so no bits are lost: bytes 0x12 and 0x34
    // give 0x1234.
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline std::uint16_t getLittleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t getBigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Each byte is widened to 32 bits before its shift; shifted as an int, a byte of 0x80 or more
    // moved up by 24 would overflow into the sign bit.
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

inline std::uint32_t getLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return std::uint32_t{bytes[offset]} | (std::uint32_t{bytes[offset + 1]} << 8) |
           (std::uint32_t{bytes[offset + 2]} << 16) | (std::uint32_t{bytes[offset + 3]} << 24);
}

inline void putBigEndian16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    // The casts keep the low 8 bits of each shifted value: 0x1234 stores 0x12 and then 0x34, and
    // the little-endian writers store the same bytes in reverse order.
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

inline void putLittleEndian16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putBigEndian32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value >> 24);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    bytes[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 3] = static_cast<std::uint8_t>(value);
}

inline void putLittleEndian32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 2] = static_cast<std::uint8_t>(value >> 16);
    bytes[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace kilvar
