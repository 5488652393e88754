// Format is printf for narrow text, checked against its arguments at compile time.
//
//     Format("%s.%s.%d", role, codec, index)
//
// %s takes narrow or wide text of any kind (null prints nothing) or a GUID; %d, %i, %u, %x and %X
// take any integer or enumeration, with no length modifier; %f and %g take a floating-point
// number, and %p a pointer. Flags "-" and "0", a width and a precision work as usual. The result
// does not depend on the locale.
#pragma once

#include "platform/guid_text.h"
#include "platform/text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace zelto {

namespace formatting {

struct Integer {
    std::uint64_t bits; // zero-extended
    std::int64_t value; // sign-extended where the type has a sign
    bool isSigned;
};
using Argument =
    std::variant<Integer, double, const void*, std::string_view, std::wstring_view, GUID>;

template <class T>
constexpr bool kIsText = std::is_convertible_v<const T&, std::string_view> ||
                         std::is_convertible_v<const T&, std::wstring_view>;

template <class T>
constexpr std::string_view ConversionsFor()
{
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return "diuxX";
    else if constexpr (std::is_floating_point_v<T>)
        return "fg";
    else if constexpr (kIsText<T> || std::is_same_v<T, GUID>)
        return "s";
    else
        return "p";
}

template <class Char>
std::basic_string_view<Char> ViewOf(const Char* text)
{
    return text ? text : std::basic_string_view<Char>();
}

template <class T>
Argument MakeArgument(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return MakeArgument(int{value});
    else if constexpr (std::is_enum_v<T>)
        return MakeArgument(static_cast<std::underlying_type_t<T>>(value));
    else if constexpr (std::is_integral_v<T>)
        return Integer{static_cast<std::make_unsigned_t<T>>(value),
                       static_cast<std::int64_t>(value), std::is_signed_v<T>};
    else if constexpr (std::is_floating_point_v<T>)
        return double{value};
    else if constexpr (kIsText<T> && std::is_pointer_v<T>)
        return ViewOf(value);
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return std::string_view(value);
    else if constexpr (std::is_convertible_v<const T&, std::wstring_view>)
        return std::wstring_view(value);
    else if constexpr (std::is_same_v<T, GUID>)
        return value;
    else
        return static_cast<const void*>(value);
}

/// The place of the letter that ends the conversion which starts at `percent`.
constexpr std::size_t ConversionEnd(std::string_view format, std::size_t percent)
{
    return format.find_first_not_of("-.0123456789", percent + 1);
}

/// Never defined: a call shows up in the compiler's message.
void FormatDoesNotMatchItsArguments();

template <class... Args>
struct CheckedFormat {
    consteval CheckedFormat(const char* format) : text(format)
    {
        const std::array<std::string_view, sizeof...(Args) + 1> allowed{ConversionsFor<Args>()...};
        std::size_t used = 0;
        for (auto at = text.find('%'); at != text.npos; at = text.find('%', at + 1)) {
            at = ConversionEnd(text, at);
            if (text.at(at) != '%' && allowed[used++].find(text[at]) == text.npos)
                FormatDoesNotMatchItsArguments();
        }
        if (used != sizeof...(Args))
            FormatDoesNotMatchItsArguments();
    }

    std::string_view text;
};

std::string Expand(std::string_view format, std::span<const Argument> arguments);

} // namespace formatting

/// The type of a format parameter in a function that passes its arguments on to Format.
template <class... Args>
using FormatString = formatting::CheckedFormat<std::type_identity_t<Args>...>;

template <class... Args>
std::string Format(FormatString<Args...> format, const Args&... args)
{
    const std::array<formatting::Argument, sizeof...(Args)> arguments{
        formatting::MakeArgument(args)...};
    return formatting::Expand(format.text, arguments);
}

} // namespace zelto
