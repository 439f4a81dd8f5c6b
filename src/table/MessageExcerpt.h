#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace salesman {

// Characters of an outside text that a message quotes at most; a longer text is cut there
// and "..." follows, so that no text can make a message too large for an error box.
inline constexpr std::size_t kMessageExcerptLength = 200;

// The text as a message quotes it: at most the first kMessageExcerptLength characters (UTF-8
// characters are never split), then "..." when anything was left out. Control characters
// (00 to 1F and 7F) are shown by their visible pictures (U+2400 to U+241F, U+2421), so that
// a NUL byte or a line break cannot cut or break up the message; bytes that are not UTF-8
// become U+FFFD.
[[nodiscard]] std::string MessageExcerpt(std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of text (1 to 4 bytes; overlong forms,
// surrogates and code points beyond U+10FFFF are not well formed), or 0 if there is none.
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace salesman
