#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace zelto::host {

/// The number that all of the text spells, whatever the locale. An integer's base may follow.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text, auto... base)
{
    Number number{};
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, base...);
    if (error != std::errc() || end != text.data() + text.size())
        return {};
    return number;
}

} // namespace zelto::host
