// The vocabulary that the whole file library and its callers share.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zelto::filelib {

using ByteSpan = std::span<const uint8_t>;
using ByteVector = std::vector<uint8_t>;

// The attribute makes the compiler warn when a result is ignored; a deliberate discard needs a
// cast to void.
enum class [[nodiscard]] Status{
    Ok = 0,
    BadArgument = 1,
    OutOfMemory = 2,
    IoError = 3,
    UnknownFormat = 4,
    Malformed = 6,
    AlreadyExists = 7,
    UnknownCompression = 8,
    InflateFailed = 9,
    Missing = 10,
    WrongState = 11,
    Cancelled = 12,
    Unwritable = 13,
    NoSamples = 14,
    OutOfData = 15,
};

// Evaluates the expression once. The do-while makes it one statement, so it also works as the body
// of an unbraced if.
#define ZM4F_RETURN_IF_FAILED(expression)                                                          \
    do {                                                                                           \
        if (const auto status_ = (expression); status_ != ::zelto::filelib::Status::Ok)            \
            return status_;                                                                        \
    } while (false)

// Four characters; the first one is the most significant byte of the value.
struct FourCC {
    uint32_t value = 0;

    constexpr FourCC() = default;
    constexpr explicit FourCC(uint32_t bigEndian) : value(bigEndian) {}
    // Takes only literals of exactly four characters, as the fifth is the terminator. It is
    // implicit, so atom types can be compared with plain literals.
    constexpr FourCC(const char (&text)[5]) : FourCC(FromChars(text)) {}

    static constexpr FourCC FromChars(const char* fourChars)
    {
        uint32_t value = 0;
        // The cast in the loop keeps characters above 127 from being sign-extended over the ones
        // before: "\251nam" becomes 0xA96E616D.
        for (int i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(fourChars[i]);
        return FourCC{value};
    }

    constexpr char operator[](int index) const
    {
        // The index must be 0 to 3: 0 shifts by 24 for the first character, 3 by 0 for the last.
        return static_cast<char>(value >> (24 - 8 * index));
    }
    constexpr bool operator==(const FourCC&) const = default;
};

// For ASCII letters only, whatever the locale.
constexpr char LowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An ISO 639-2 code.
using Language = std::array<char, 3>;
constexpr Language kUndeterminedLanguage{'u', 'n', 'd'};

} // namespace zelto::filelib
