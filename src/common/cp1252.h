#pragma once

#include <optional>

namespace trovix::cp1252 {

// 0x80..0x9F of Windows-1252, the code page of the shared tree; its other bytes are
// Latin-1. 0 marks the five bytes the page leaves undefined: each reader decides what
// they become.
inline constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte as Windows maps it; the five undefined bytes pass through as the C1 control
// of the same number, as Windows does, so every byte survives a read and a write.
inline constexpr char16_t toUnicode(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return char16_t(b);
}

// The byte that holds the character, or nothing when the page has none for it.
inline constexpr std::optional<unsigned char> fromUnicode(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    if (c < 0xA0)
        return kHigh[c - 0x80] == 0 ? std::optional<unsigned char>(static_cast<unsigned char>(c))
                                    : std::nullopt;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace trovix::cp1252
