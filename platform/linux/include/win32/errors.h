// Win32 error numbers and COM results.
#pragma once

// Holds two families of result and the bridge between them. Win32 errors are small positive
// numbers with 0 for success, while an HRESULT signals failure by being negative.
// HRESULT_FROM_WIN32 turns the first into the second, after which SUCCEEDED and FAILED apply.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_BAD_FORMAT = 11;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_FILE_TOO_LARGE = 223;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_IO_DEVICE = 1117;
inline constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;

inline constexpr HRESULT S_OK = 0;
// Counts as success, so compare with S_OK where the difference matters.
inline constexpr HRESULT S_FALSE = 1;
// The literal exceeds the signed 32-bit range and becomes negative on conversion, which FAILED
// relies on.
inline constexpr HRESULT E_NOTIMPL = 0x80004001;
inline constexpr HRESULT E_NOINTERFACE = 0x80004002;
inline constexpr HRESULT E_POINTER = 0x80004003;
inline constexpr HRESULT E_ABORT = 0x80004004;
inline constexpr HRESULT E_FAIL = 0x80004005;
inline constexpr HRESULT E_UNEXPECTED = 0x8000FFFF;
inline constexpr HRESULT E_ACCESSDENIED = 0x80070005;
// The low word is 14, so this differs from HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), which
// gives 0x80070008.
inline constexpr HRESULT E_OUTOFMEMORY = 0x8007000E;
inline constexpr HRESULT E_INVALIDARG = 0x80070057;
inline constexpr HRESULT DISP_E_TYPEMISMATCH = 0x80020005;
inline constexpr HRESULT DISP_E_BADVARTYPE = 0x80020008;
inline constexpr HRESULT DISP_E_OVERFLOW = 0x8002000A;
inline constexpr HRESULT STG_E_INVALIDFUNCTION = 0x80030001;
inline constexpr HRESULT STG_E_WRITEFAULT = 0x8003001D;
inline constexpr HRESULT STG_E_MEDIUMFULL = 0x80030070;
inline constexpr HRESULT CLASS_E_NOAGGREGATION = 0x80040110;
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = 0x80040111;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = 0x80040154;
inline constexpr HRESULT CO_E_CLASSSTRING = 0x800401F3;

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    // Zero stays S_OK and a value that is already a failing HRESULT passes unchanged. Otherwise
    // the low 16 bits are kept: ERROR_FILE_NOT_FOUND, 2, becomes 0x80070002. S_FALSE is positive,
    // so it would turn into the failure 0x80070001.
    return static_cast<HRESULT>(error) <= 0 ? error : 0x80070000 | (error & 0xFFFF);
}
