// Conversions between wide text (UTF-16 on Windows, UTF-32 on Linux), UTF-8, UTF-16 and paths.
// What is malformed becomes U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelto {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
bool IsUtf8(std::string_view text);

// The code page of narrow text in interfaces: the user's on Windows, UTF-8 on Linux.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view text);

std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

// std::filesystem's own conversions depend on the locale; these do not.
std::filesystem::path ToPath(std::wstring_view text);
std::wstring FromPath(const std::filesystem::path& path);

} // namespace zelto
