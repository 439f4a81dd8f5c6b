/*
 * Converts texts between Windows-1251 and UTF-8. Both directions rest on kHighHalf: decoding
 * copies ready-made forms from a table built from it at compile time, and encoding searches it, so
 * a change there reaches both. The two appending functions do the work, passing ASCII through in
 * runs, and the others wrap them or only measure. Decoding cannot fail, while encoding may and
 * then restores the output.
 */
#include "Windows1251.h"

#include <array>
#include <cstdint>

namespace salesman {

namespace {

// Code points of bytes 80 to BF; C0 to FF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98: 98 is undefined
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Expects a byte value up to FF. Byte E0, for example, gives 0410 + 20 = U+0430.
constexpr char32_t CodePointOf(unsigned byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kHighHalf[byte - 0x80];
}

// The UTF-8 form of every byte, precomputed: the reader decodes a million lines with it.
struct Utf8Form {
    // Only the first size bytes belong to the character; the rest are zero and must not be copied
    // out.
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
};

constexpr std::array<Utf8Form, 256> MakeUtf8Forms() {
    std::array<Utf8Form, 256> forms{};
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t cp = CodePointOf(b);
        Utf8Form& f = forms[b];
        if (cp < 0x80) {
            f.bytes[0] = static_cast<char>(cp);
            f.size = 1;
        } else if (cp < 0x800) {
            // U+0410 becomes D0 90: its upper bits 10 go into the lead byte and its lower six
            // bits, also 10, into the second.
            f.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            f.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            f.size = 2;
        } else {
            // U+20AC becomes E2 82 AC. Three bytes are enough, as kHighHalf holds 16-bit values.
            f.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            f.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            f.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            f.size = 3;
        }
    }
    return forms;
}

constexpr std::array<Utf8Form, 256> kUtf8Forms = MakeUtf8Forms();

// The byte for a code point of 80 or above, or -1 when the code page has none.
int ByteOf(char32_t cp) {
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
    for (unsigned i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == cp) return static_cast<int>(0x80 + i);
    }
    // ASCII would end here too, so the caller copies it before asking.
    return -1;
}

// Reads one UTF-8 sequence that starts with a byte of 80 or above at text[i]; advances i.
// Overlong forms, surrogates and values beyond U+10FFFF are invalid.
std::optional<char32_t> DecodeSequence(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence, so those
    // bytes fall through to the refusal.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1FU;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0FU;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Keeps the loop below inside the text. The subtraction cannot wrap, because i must be below
    // the size on entry.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0U) != 0x80U) return std::nullopt;
        cp = (cp << 6) | (next & 0x3FU);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, which is below 800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    // i moves only on success, so a refused sequence leaves it on the lead byte.
    i += length;
    return cp;
}

}  // namespace

// bytes must not point into out, whose memory may move as it grows.
void AppendWindows1251AsUtf8(std::string_view bytes, std::string& out) {
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, the bulk of a task file, are copied as they stand.
        const std::size_t start = i;
        while (i < bytes.size() && isAscii(bytes[i])) ++i;
        out.append(bytes.data() + start, i - start);
        for (; i < bytes.size() && !isAscii(bytes[i]); ++i) {
            const Utf8Form& f = kUtf8Forms[static_cast<unsigned char>(bytes[i])];
            out.append(f.bytes.data(), f.size);
        }
    }
}

// Exact, not an estimate: byte 41 counts 1, C0 counts 2 and 88 counts 3.
std::size_t Utf8SizeOfWindows1251(std::string_view bytes) {
    std::size_t size = 0;
    for (const char c : bytes) size += kUtf8Forms[static_cast<unsigned char>(c)].size;
    return size;
}

std::string Windows1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Enough for Cyrillic text at two bytes a letter. Many three-byte characters can exceed it,
    // and the string then grows by itself.
    out.reserve(bytes.size() * 2);
    AppendWindows1251AsUtf8(bytes, out);
    return out;
}

bool AppendUtf8AsWindows1251(std::string_view utf8, std::string& out) {
    const std::size_t oldSize = out.size();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
        out.append(utf8.data() + start, i - start);
        // DecodeSequence reads text[i] straight away, so it must not be called at the end.
        if (i == utf8.size()) break;
        const auto cp = DecodeSequence(utf8, i);
        const int byte = cp ? ByteOf(*cp) : -1;
        if (byte < 0) {
            // Takes back what earlier rounds appended, so a caller collecting many texts in out
            // loses nothing.
            out.resize(oldSize);
            return false;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

std::optional<std::string> Utf8ToWindows1251(std::string_view utf8) {
    std::string out;
    // The result is never longer than the input, as each sequence shrinks to one byte.
    out.reserve(utf8.size());
    if (!AppendUtf8AsWindows1251(utf8, out)) return std::nullopt;
    return out;
}

}  // namespace salesman
