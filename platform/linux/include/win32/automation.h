// BSTR and VARIANT. Conversions to and from text follow the US English locale.
#pragma once

using BSTR = OLECHAR*;
using VARTYPE = WORD;
using VARIANT_BOOL = SHORT;
using DATE = double;
using SCODE = LONG;
using DISPID = LONG;

// All bits are set, so test a VARIANT_BOOL against VARIANT_FALSE; comparing with 1 misses this
// value.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr USHORT VARIANT_ALPHABOOL = 2;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 4;
inline constexpr LCID LOCALE_INVARIANT = 0x7F;

enum VARENUM {
    VT_EMPTY,
    VT_NULL,
    VT_I2,
    VT_I4,
    VT_R4,
    VT_R8,
    VT_CY,
    VT_DATE,
    VT_BSTR,
    VT_DISPATCH,
    VT_ERROR,
    VT_BOOL,
    VT_VARIANT,
    VT_UNKNOWN,
    VT_DECIMAL,
    // The explicit 16 skips 15 after VT_DECIMAL, which is 14, and the rest count on up to VT_UINT
    // at 23. Inserting an entry would shift the tags after it.
    VT_I1 = 16,
    VT_UI1,
    VT_UI2,
    VT_UI4,
    VT_I8,
    VT_UI8,
    VT_INT,
    VT_UINT
};

// Declared early because VARIANT holds a pointer to it before PLATFORM_IID introduces the
// interface.
struct IDispatch;

// vt says which union member is valid. The reserved words place the union at offset 8. Assigning
// one VARIANT to another copies just the pointer of a string or interface; VariantCopy makes a
// copy with its own ownership.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        SHORT iVal;
        USHORT uiVal;
        CHAR cVal;
        BYTE bVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        DATE date;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
    };
};

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

PLATFORM_IID(IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                           DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
                           UINT* badArgument) = 0;
};

WINBASEAPI BSTR SysAllocString(const OLECHAR* text);
// length counts characters, not bytes, and the text may contain zeros, which SysStringLen includes
// in its result.
WINBASEAPI BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
WINBASEAPI void SysFreeString(BSTR text);
WINBASEAPI UINT SysStringLen(BSTR text);

// Frees a string or releases an interface according to vt, then sets VT_EMPTY. A VARIANT with an
// uninitialised vt must not be passed, as its bits could be taken for a pointer.
WINBASEAPI HRESULT VariantClear(VARIANT* value);
// Clears the target first, so the target has to hold a valid value too.
WINBASEAPI HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
WINBASEAPI HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags,
                                     VARTYPE type);
WINBASEAPI HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT* source, LCID, USHORT flags,
                                       VARTYPE type);
