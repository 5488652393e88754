// Scalar types with the sizes that they have on Windows. Only WCHAR differs: it is wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
// No calling convention is needed here, so a method's definition is marked by its return type
// alone.
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
// C linkage keeps the plain name, which dlsym can find, and default visibility exports it from a
// shared object even when the build hides symbols by default.
#define WINBASEAPI extern "C" __attribute__((visibility("default")))
#define STDAPI WINBASEAPI HRESULT
#define STDAPI_(type) WINBASEAPI type

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using FLOAT = float;
using DOUBLE = double;
using BOOL = int;
using HRESULT = LONG;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using LCID = DWORD;
using COLORREF = DWORD;
using LPVOID = void*;
using HANDLE = void*;

using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPCSTR = const char*;
using OLECHAR = WCHAR;
using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;

using HMODULE = struct HINSTANCE__*;
using HINSTANCE = HMODULE;
using HFONT = struct HFONT__*;
using HKEY = struct HKEY__*;
using HWND = struct HWND__*;

#define FALSE 0
#define TRUE 1
// Counts the terminating zero, so a path has at most 259 characters.
inline constexpr int MAX_PATH = 260;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Only the whole 64-bit value exists; there are no separate low and high halves.
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

struct RECT {
    LONG left, top, right, bottom;
};

struct POINT {
    LONG x, y;
};

struct SIZE {
    LONG cx, cy;
};

// The fields take 4 + 2 + 2 + 8 = 16 bytes with no padding.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr const GUID& CLSID_NULL = GUID_NULL;

constexpr DWORD MAKEFOURCC(BYTE a, BYTE b, BYTE c, BYTE d)
{
    // The first character lands in the lowest byte: 'N', 'V', '1', '2' gives 0x3231564E. Only `d`
    // is widened first, as a byte of 0x80 or more shifted by 24 does not fit a signed int.
    return a | b << 8 | c << 16 | DWORD{d} << 24;
}
