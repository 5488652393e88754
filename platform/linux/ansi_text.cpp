/*
 * Treats ANSI text as UTF-8, so both conversions simply forward.
 */
#include "platform/text.h"

namespace zelto {

std::string ToAnsi(std::wstring_view text)
{
    return ToUtf8(text);
}

std::wstring FromAnsi(std::string_view text)
{
    return FromUtf8(text);
}

} // namespace zelto
