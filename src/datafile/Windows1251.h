#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace salesman {

// Task files and the help texts are Windows-1251; the program holds texts as UTF-8.
// The mapping covers all 256 bytes both ways: byte 98, which the code page leaves undefined,
// stands for U+0098, so any file read and saved again comes out byte for byte the same.

// Decodes Windows-1251 bytes to UTF-8. Every byte has a character, so this never fails.
[[nodiscard]] std::string Windows1251ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of the Windows-1251 bytes to out.
void AppendWindows1251AsUtf8(std::string_view bytes, std::string& out);

// The length in bytes of the UTF-8 form of the Windows-1251 bytes.
[[nodiscard]] std::size_t Utf8SizeOfWindows1251(std::string_view bytes);

// Encodes UTF-8 to Windows-1251. No value when the text holds a character the code page
// cannot express or is not valid UTF-8 (the two cannot be told apart in a saved file anyway).
[[nodiscard]] std::optional<std::string> Utf8ToWindows1251(std::string_view utf8);

// Appends the Windows-1251 form of the UTF-8 text to out. On failure (as above) returns
// false and leaves out as it was.
[[nodiscard]] bool AppendUtf8AsWindows1251(std::string_view utf8, std::string& out);

}  // namespace salesman
