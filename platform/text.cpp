#include "platform/text.h"

#include <bit>
#include <optional>

namespace zelto {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;

// Removes one character from the front of the text. The size of a unit tells the encoding.
template <class Unit>
std::optional<char32_t> Take(std::basic_string_view<Unit>& text)
{
    char32_t code = static_cast<std::make_unsigned_t<Unit>>(text.front());
    text.remove_prefix(1);
    if constexpr (sizeof(Unit) == 1) {
        const int length = std::countl_one(static_cast<unsigned char>(code));
        if (length == 1 || length > 4)
            return {};
        code &= 0x7F >> length;
        for (int i = 1; i < length; ++i, text.remove_prefix(1)) {
            if (text.empty() || (text.front() & 0xC0) != 0x80)
                return {};
            code = code << 6 | (text.front() & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, kFirstPaired};
        if (code < kLeast[length])
            return {};
    } else if constexpr (sizeof(Unit) == 2) {
        if ((code & 0xFC00) == kHighSurrogate && !text.empty() &&
            (text.front() & 0xFC00) == kLowSurrogate) {
            code = kFirstPaired + ((code & 0x3FF) << 10 | (text.front() & 0x3FF));
            text.remove_prefix(1);
        }
    }
    if (code > kLastCharacter || (code & ~0x7FF) == kHighSurrogate)
        return {};
    return code;
}

template <class Unit>
void Append(std::basic_string<Unit>& text, char32_t code)
{
    const auto put = [&](char32_t unit) { text.push_back(static_cast<Unit>(unit)); };
    if (sizeof(Unit) == 1 && code >= 0x80) {
        int following = code < 0x800 ? 1 : code < kFirstPaired ? 2 : 3;
        put(0xFF80 >> following | code >> 6 * following);
        while (following-- > 0)
            put(0x80 | (code >> 6 * following & 0x3F));
    } else if (sizeof(Unit) == 2 && code >= kFirstPaired) {
        put(kHighSurrogate | (code - kFirstPaired) >> 10);
        put(kLowSurrogate | (code & 0x3FF));
    } else {
        put(code);
    }
}

template <class To, class From>
std::basic_string<To> Recode(std::basic_string_view<From> text)
{
    if constexpr (std::is_same_v<To, From>)
        return std::basic_string<To>{text};
    std::basic_string<To> result;
    result.reserve(text.size());
    while (!text.empty()) {
        // Most text is ASCII, which is the same in every encoding.
        if (const auto unit = static_cast<std::make_unsigned_t<From>>(text.front()); unit < 0x80) {
            result.push_back(static_cast<To>(unit));
            text.remove_prefix(1);
        } else {
            Append(result, Take(text).value_or(kReplacement));
        }
    }
    return result;
}

} // namespace

std::string ToUtf8(std::wstring_view text)
{
    return Recode<char>(text);
}

std::wstring FromUtf8(std::string_view text)
{
    return Recode<wchar_t>(text);
}

bool IsUtf8(std::string_view text)
{
    while (!text.empty()) {
        if (static_cast<unsigned char>(text.front()) < 0x80)
            text.remove_prefix(1);
        else if (!Take(text))
            return false;
    }
    return true;
}

std::u16string ToUtf16(std::wstring_view text)
{
    return Recode<char16_t>(text);
}

std::wstring FromUtf16(std::u16string_view text)
{
    return Recode<wchar_t>(text);
}

std::u16string Utf16FromUtf8(std::string_view text)
{
    return Recode<char16_t>(text);
}

std::filesystem::path ToPath(std::wstring_view text)
{
    return Recode<std::filesystem::path::value_type>(text);
}

std::wstring FromPath(const std::filesystem::path& path)
{
    return Recode<wchar_t, std::filesystem::path::value_type>(path.native());
}

} // namespace zelto
