#include "platform/text.h"

#include <windows.h>

#include <algorithm>

namespace zelto {
namespace {

template <class Text>
bool IsAscii(Text text)
{
    return std::ranges::all_of(text, [](auto c) { return static_cast<unsigned>(c) < 0x80; });
}

} // namespace

std::string ToAnsi(std::wstring_view text)
{
    if (IsAscii(text))
        return {text.begin(), text.end()};
    const auto convert = [&](char* out, int size) {
        return WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, size,
                                   nullptr, nullptr);
    };
    std::string result(convert(nullptr, 0), '\0');
    convert(result.data(), static_cast<int>(result.size()));
    return result;
}

std::wstring FromAnsi(std::string_view text)
{
    if (IsAscii(text))
        return {text.begin(), text.end()};
    const auto convert = [&](wchar_t* out, int size) {
        return MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out,
                                   size);
    };
    std::wstring result(convert(nullptr, 0), L'\0');
    convert(result.data(), static_cast<int>(result.size()));
    return result;
}

} // namespace zelto
