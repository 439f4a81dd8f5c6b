#include "StrToInt.h"

#include "IntegerText.h"
#include "MessageExcerpt.h"

namespace salesman {

std::string NotAnIntegerMessage(std::string_view text) {
    // A text too long for an error box is cut; control characters are shown visibly.
    return '\'' + MessageExcerpt(text) + "' is not a valid integer value";
}

std::int32_t StrToInt(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    // A text of spaces only has nothing left to convert and fails like an empty one.
    const std::string_view rest =
        start == std::string_view::npos ? std::string_view{} : text.substr(start);
    if (const auto value = ParseInt32(rest)) return *value;
    throw EConvertError(NotAnIntegerMessage(text));
}

}  // namespace salesman
