// How the headers of this folder name their GUIDs, for MSVC and for GCC and Clang alike.
//
// What holds for every interface: a null pointer where a result is expected gives E_POINTER; the
// receiver releases interfaces, frees BSTRs and clears VARIANTs; other memory comes from
// CoTaskMemAlloc.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#define ZELTO_BYTE(digits, index) static_cast<unsigned char>((0x##digits##ULL >> 8 * index) & 0xFF)

// The last eight bytes of a GUID, from the last two groups of its registry form.
#define ZELTO_GUID_BYTES(d, e)                                                                     \
    ZELTO_BYTE(d, 1), ZELTO_BYTE(d, 0), ZELTO_BYTE(e, 5), ZELTO_BYTE(e, 4), ZELTO_BYTE(e, 3),      \
        ZELTO_BYTE(e, 2), ZELTO_BYTE(e, 1), ZELTO_BYTE(e, 0)

// ZELTO_GUID(kName, 8868837C, 7400, 4929, A4BA, 7A05BAA66288); defines a constant.
#define ZELTO_GUID(name, a, b, c, d, e)                                                            \
    inline constexpr GUID name = {0x##a, 0x##b, 0x##c, {ZELTO_GUID_BYTES(d, e)}}

#ifdef _MSC_VER
#define ZELTO_QUOTE(text) #text
// clang-format off
#define ZELTO_BIND_IID(type, a, b, c, d, e) struct __declspec(uuid(ZELTO_QUOTE(a-b-c-d-e))) type;
// clang-format on
#else
#define ZELTO_APPLY(macro, ...) macro(__VA_ARGS__)
#define ZELTO_BIND_IID(type, a, b, c, d, e)                                                        \
    struct type;                                                                                   \
    ZELTO_APPLY(__CRT_UUID_DECL, type, 0x##a, 0x##b, 0x##c, ZELTO_GUID_BYTES(d, e))
#endif

// Stands before an interface, in the global namespace: gives it __uuidof(type) and IID_type.
#define ZELTO_INTERFACE_ID(type, a, b, c, d, e)                                                    \
    ZELTO_BIND_IID(type, a, b, c, d, e)                                                            \
    ZELTO_GUID(IID_##type, a, b, c, d, e)
