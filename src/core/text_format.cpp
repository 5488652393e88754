#include "core/text_format.h"

#include <algorithm>
#include <charconv>

namespace zelto {
namespace {

struct Conversion {
    char letter;
    bool leftAligned = false;
    bool zeroPadded = false;
    std::size_t width = 0;
    int precision = 6;
};

// `text` is what follows the percent sign, up to and including the letter.
Conversion ParseConversion(std::string_view text)
{
    Conversion result{.letter = text.back()};
    result.leftAligned = text.starts_with('-');
    text.remove_prefix(result.leftAligned);
    result.zeroPadded = text.starts_with('0');
    const char* end = text.data() + text.size();
    const char* rest = std::from_chars(text.data(), end, result.width).ptr;
    if (*rest == '.')
        std::from_chars(rest + 1, end, result.precision);
    return result;
}

template <class... Args>
std::string Digits(Args... args)
{
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, std::end(buffer), args...);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string UpperCaseHex(std::uint64_t value)
{
    std::string text = Digits(value, 16);
    for (char& c : text)
        c = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

struct Printer {
    const Conversion& conversion;

    std::string operator()(formatting::Integer number) const
    {
        if (conversion.letter == 'x')
            return Digits(number.bits, 16);
        if (conversion.letter == 'X')
            return UpperCaseHex(number.bits);
        return number.isSigned && conversion.letter != 'u' ? Digits(number.value)
                                                           : Digits(number.bits);
    }
    std::string operator()(double number) const
    {
        using enum std::chars_format;
        return Digits(number, conversion.letter == 'f' ? fixed : general, conversion.precision);
    }
    std::string operator()(const void* pointer) const
    {
        const std::string digits = UpperCaseHex(reinterpret_cast<std::uintptr_t>(pointer));
        return std::string(2 * sizeof pointer - digits.size(), '0') + digits;
    }
    std::string operator()(std::string_view text) const { return std::string(text); }
    std::string operator()(std::wstring_view text) const { return ToAnsi(text); }
    std::string operator()(const GUID& guid) const { return ToAnsi(GuidText(guid)); }
};

std::string Print(const Conversion& conversion, const formatting::Argument& argument)
{
    std::string text = std::visit(Printer{conversion}, argument);
    const std::size_t padding = conversion.width - std::min(conversion.width, text.size());
    if (conversion.leftAligned)
        text.append(padding, ' ');
    else if (conversion.zeroPadded)
        text.insert(text.starts_with('-') ? 1 : 0, padding, '0');
    else
        text.insert(0, padding, ' ');
    return text;
}

} // namespace

std::string formatting::Expand(std::string_view format, std::span<const Argument> arguments)
{
    std::string result;
    auto argument = arguments.begin();
    for (auto percent = format.find('%'); percent != format.npos; percent = format.find('%')) {
        const std::size_t end = ConversionEnd(format, percent);
        const Conversion conversion = ParseConversion(format.substr(percent + 1, end - percent));
        result += format.substr(0, percent);
        result += conversion.letter == '%' ? "%" : Print(conversion, *argument++);
        format.remove_prefix(end + 1);
    }
    return result += format;
}

} // namespace zelto
