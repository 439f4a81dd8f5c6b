/*
 * Builds short, displayable quotes from text that may hold arbitrary bytes. MessageExcerpt
 * consumes its view from the front, one sequence per turn, and Utf8SequenceLength decides how many
 * bytes belong together. Valid printable sequences are copied unchanged; the others are swapped
 * for a substitute written by AppendThreeByteUtf8.
 */
#include "MessageExcerpt.h"

namespace salesman {

namespace {

// Correct only for codes 0x800 to 0xFFFF, which take three bytes: 0xFFFD becomes EF BF BD.
void AppendThreeByteUtf8(std::string& out, unsigned code) {
    out += static_cast<char>(0xE0U | (code >> 12U));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
}

}  // namespace

// The text must not be empty, since the first byte is read before the size is checked.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must precede the read of byte 1; a sequence cut off by the end of the text counts as
    // malformed.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

std::string MessageExcerpt(std::string_view text) {
    constexpr unsigned kControlPictures = 0x2400;
    constexpr unsigned kDeletePicture = 0x2421;
    constexpr unsigned kReplacement = 0xFFFD;
    std::string out;
    std::size_t characters = 0;
    while (!text.empty()) {
        // Tested only while text remains, so exactly 200 characters get no dots.
        if (characters == kMessageExcerptLength) {
            out += "...";
            break;
        }
        ++characters;
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            AppendThreeByteUtf8(out, kReplacement);
            // Dropping a single byte lets the next one start afresh: E2 41 gives U+FFFD, then "A".
            text.remove_prefix(1);
            continue;
        }
        const auto c = static_cast<unsigned char>(text.front());
        if (length == 1 && c < 0x20) {
            AppendThreeByteUtf8(out, kControlPictures + c);
        } else if (length == 1 && c == 0x7F) {
            AppendThreeByteUtf8(out, kDeletePicture);
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace salesman
