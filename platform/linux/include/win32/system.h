// Process, modules, folders, registry and window messages.
#pragma once

// Declares the Win32 calls and constants that the Linux layer provides, under their Windows names
// so that callers need no second spelling. Several calls signal failure by a zero or null result
// and leave the reason in a last error, while the registry calls return their status and
// SHGetFolderPathW returns an HRESULT. Handles belong to families that cannot be mixed:
// CloseHandle is for events, RegCloseKey for registry keys, FreeLibrary for modules and
// DestroyWindow for windows.
WINBASEAPI DWORD GetLastError();
WINBASEAPI void SetLastError(DWORD error);
WINBASEAPI DWORD GetCurrentProcessId();
WINBASEAPI DWORD GetCurrentThreadId();
// As on Windows, one constant stands for whichever thread asks.
inline HANDLE GetCurrentThread()
{
    // This is a marker and not an open handle, so there is nothing to close. It cannot tell two
    // threads apart; GetCurrentThreadId does that.
    return reinterpret_cast<HANDLE>(LONG_PTR{-2});
}
WINBASEAPI LPWSTR GetCommandLineW();
WINBASEAPI int MulDiv(int number, int numerator, int denominator);

// Time of day without a date. GetLocalTime fills the fields by position, so their order must stay
// as it is.
struct SYSTEMTIME {
    WORD wHour, wMinute, wSecond, wMilliseconds;
};

WINBASEAPI void GetLocalTime(SYSTEMTIME* time);

// Counts that several threads change, such as a COM object's references.

inline LONG InterlockedIncrement(LONG volatile* count)
{
    // Gives the count after the change, so 1 becomes 2 and 2 is returned.
    return __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST);
}

inline LONG InterlockedDecrement(LONG volatile* count)
{
    // Also gives the new count. As the change is atomic, just one of several releasing threads
    // sees 0 and may destroy the object.
    return __atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST);
}

// Modules.

using FARPROC = void (*)();

WINBASEAPI HMODULE LoadLibraryW(LPCWSTR name);
WINBASEAPI BOOL FreeLibrary(HMODULE module);
WINBASEAPI FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Events, the only handles here.

WINBASEAPI HANDLE CreateEventW(void*, BOOL manualReset, BOOL isSet, LPCWSTR null);
WINBASEAPI BOOL SetEvent(HANDLE event);
WINBASEAPI DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
WINBASEAPI BOOL CloseHandle(HANDLE event);

// Files and folders.

inline constexpr int CSIDL_MYVIDEO = 0x0E;
inline constexpr int CSIDL_APPDATA = 0x1A;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// All bits are set, FILE_ATTRIBUTE_DIRECTORY among them, so compare with this value before testing
// a single bit.
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFF'FFFF;

WINBASEAPI DWORD GetFileAttributesW(LPCWSTR path);
WINBASEAPI HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path);
WINBASEAPI DWORD GetTempPathW(DWORD capacity, LPWSTR path);
WINBASEAPI UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT zero, LPWSTR path);

// Registry: one text file, $ZELTO_REGISTRY or else zelto/registry in the user's settings folder.

using LSTATUS = LONG;
using REGSAM = DWORD;
// The roots are small consecutive numbers and not pointers. The registry code checks them as a
// range and uses the number less one as an index, so a new root must extend the run.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(1))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(2))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(3))
// The registry calls accept access rights but do not check them.
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;

WINBASEAPI LSTATUS RegCreateKeyExW(HKEY parent, LPCWSTR name, DWORD, LPWSTR, DWORD, REGSAM, void*,
                                   HKEY* key, DWORD*);
WINBASEAPI LSTATUS RegOpenKeyExW(HKEY parent, LPCWSTR name, DWORD, REGSAM, HKEY* key);
WINBASEAPI LSTATUS RegCloseKey(HKEY key);
WINBASEAPI LSTATUS RegDeleteKeyW(HKEY parent, LPCWSTR name);
WINBASEAPI LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD capacity);
WINBASEAPI LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data,
                                    DWORD* size);
WINBASEAPI LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                                  DWORD size);

// Windows show nothing here: each is a procedure that the creating thread's messages reach.

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// CreateWindowExW ignores the parent, so a window behaves the same with or without this one.
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))
inline constexpr UINT WM_CLOSE = 0x10;
inline constexpr UINT WM_USER = 0x400;
inline constexpr UINT PM_REMOVE = 1;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr LONG WS_CLIPSIBLINGS = 0x04000000;
inline constexpr LONG WS_CHILD = 0x40000000;
inline constexpr UINT MB_OK = 0;
// Success is zero, so compare a wait's result with this constant and do not test it for truth.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;

struct WNDCLASSW {
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    LPCWSTR lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

WINBASEAPI ATOM RegisterClassW(const WNDCLASSW* windowClass);
WINBASEAPI HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR, DWORD, int, int, int, int, HWND,
                                void*, HINSTANCE module, void*);
WINBASEAPI BOOL DestroyWindow(HWND window);
WINBASEAPI LONG_PTR GetWindowLongPtrW(HWND window, int index);
WINBASEAPI LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
WINBASEAPI LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL PeekMessageW(MSG* message, HWND, UINT, UINT, UINT flags);
WINBASEAPI LRESULT DispatchMessageW(const MSG* message);
// Writes a line to standard error.
WINBASEAPI int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT);

// With no picture there is no area: the call succeeds and gives 0 by 0, so a caller that divides
// by the width or height must check first.
inline BOOL GetClientRect(HWND, RECT* area)
{
    *area = {};
    return TRUE;
}
