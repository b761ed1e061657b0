// UTF-8 both ways, strict, independent of the C runtime's locale.
#include "utf8.h"

// The decoder finds each lead byte in a range table, gathers six bits from every following byte
// and then checks the value; the encoder picks the sequence length from the value's size. Both
// clear their output first and stop at the first bad unit, so after false it holds what was
// converted before that. Lengths are explicit: a zero converts like any other character.
bool decodeUtf8(const char* bytes, size_t length, std::wstring* text) {
    // Leading byte ranges: the sequence length and the smallest value it may encode.
    static const struct {
        unsigned char low, high;
        int length;
        char32_t minimum;
    } leads[] = {
        {0x00, 0x7F, 1, 0x0},
        {0xC2, 0xDF, 2, 0x80},
        {0xE0, 0xEF, 3, 0x800},
        {0xF0, 0xF4, 4, 0x10000},
    };
    text->clear();
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        int count = 0;
        char32_t minimum = 0;
        for (const auto& range : leads) {
            if (lead >= range.low && lead <= range.high) {
                count = range.length;
                minimum = range.minimum;
            }
        }
        // A count of 0 means a lead in no range, such as 0x80 or 0xC0; the length test keeps the
        // loop below from reading past the end.
        if (count == 0 || length - i < static_cast<size_t>(count)) return false;
        // The mask drops the lead's length bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t value = count == 1 ? lead : lead & (0x7F >> count);
        for (int k = 1; k < count; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        // The lead alone cannot rule these out: E0 80 80 gives 0, below 0x800, and F4 90 80 80
        // gives 0x110000.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        text->push_back(static_cast<wchar_t>(value));
        i += static_cast<size_t>(count);
    }
    return true;
}

bool encodeUtf8(const wchar_t* text, size_t length, std::string* bytes) {
    bytes->clear();
    for (size_t i = 0; i < length; ++i) {
        const char32_t value = static_cast<char32_t>(text[i]);
        // Each wchar_t must hold a whole code point; surrogate pairs are refused, not joined.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        if (value < 0x80) {
            bytes->push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            bytes->push_back(static_cast<char>(0xC0 | (value >> 6)));
            bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            bytes->push_back(static_cast<char>(0xE0 | (value >> 12)));
            bytes->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            bytes->push_back(static_cast<char>(0xF0 | (value >> 18)));
            bytes->push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            bytes->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return true;
}
