// The COM runtime: one free-threaded apartment with in-process servers.
#pragma once

#include <type_traits>

// Ties each interface type to its GUID at compile time and declares the COM interfaces and runtime
// calls built on that. PLATFORM_IID declares a type, specialises this template for it and binds
// the IID_ constant to the same value. __uuidof reads it back from a type or expression. A type
// without a specialisation yields nullptr, which does not convert to a GUID, so passing it as an
// IID fails to compile. At run time, CoRegisterClassObject makes a class factory available to
// CoGetClassObject and CoCreateInstance.
template <class Interface>
inline constexpr auto kInterfaceId = nullptr;

// The variadic part collects the last eight bytes, whose commas would otherwise split them into
// separate macro arguments.
#define __CRT_UUID_DECL(type, l, w1, w2, ...)                                                      \
    template <>                                                                                    \
    inline constexpr auto kInterfaceId<type> = GUID{l, w1, w2, {__VA_ARGS__}};
// Strips the pointer before const, so IStream, IStream* and const IStream* all find the entry for
// IStream.
#define __uuidof(x) kInterfaceId<std::remove_cv_t<std::remove_pointer_t<__typeof__(x)>>>
// Expands to two arguments, the IID and the output address, both taken from one pointer so that
// they cannot disagree. For an IStream** the double dereference names IStream.
#define IID_PPV_ARGS(pointer) __uuidof(**(pointer)), reinterpret_cast<void**>(pointer)

// Declares an interface and its IID_ constant.
#define PLATFORM_IID(type, ...)                                                                    \
    struct type;                                                                                   \
    __CRT_UUID_DECL(type, __VA_ARGS__)                                                             \
    inline constexpr const IID& IID_##type = kInterfaceId<type>

PLATFORM_IID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// Objects end through Release, so there is no virtual destructor; adding one would change the
// vtable that all interfaces here inherit.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown*;

PLATFORM_IID(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x46);
struct IClassFactory : IUnknown {
    // outer is for aggregation; a class that does not support it answers a non-null outer with
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

enum STREAM_SEEK { STREAM_SEEK_SET, STREAM_SEEK_CUR, STREAM_SEEK_END };
inline constexpr DWORD STGM_READ = 0;
inline constexpr DWORD STGM_WRITE = 1;
inline constexpr DWORD STGM_READWRITE = 2;
inline constexpr DWORD STGM_CREATE = 0x1000;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    // Allocated for the caller, who frees it with CoTaskMemFree, unless Stat was given
    // STATFLAG_NONAME.
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    DWORD grfMode;
};

PLATFORM_IID(ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44,
             0x77, 0x3D);
struct ISequentialStream : IUnknown {
    // Fewer bytes than asked for may arrive at the end of the stream, even with a success code, so
    // check the count in read.
    virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;
};

PLATFORM_IID(IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IStream : ISequentialStream {
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* status, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** stream) = 0;
};

PLATFORM_IID(IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

PLATFORM_IID(IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x46);
struct IPersistStream : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// A counted array: GetPages allocates pElems with CoTaskMemAlloc, and the caller frees it.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

PLATFORM_IID(ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34,
             0x1D, 0x07);
struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID* pages) = 0;
};

inline constexpr DWORD COINIT_MULTITHREADED = 0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 2;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
// Includes the CLSCTX_INPROC_SERVER bit: 0x17 & 1 is 1.
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Balance each successful call, S_FALSE included, with one CoUninitialize.
WINBASEAPI HRESULT CoInitializeEx(void*, DWORD);
WINBASEAPI void CoUninitialize();
// Keep the cookie, since CoRevokeClassObject identifies the registration by it.
WINBASEAPI HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD, DWORD,
                                         DWORD* cookie);
WINBASEAPI HRESULT CoRevokeClassObject(DWORD cookie);
WINBASEAPI HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** object);
// Shortcut for CoGetClassObject followed by IClassFactory::CreateInstance, for when a single
// object is wanted.
WINBASEAPI HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                    void** object);

// As on Windows, the second argument has no effect.
inline HINSTANCE CoLoadLibrary(LPOLESTR name, BOOL)
{
    return LoadLibraryW(name);
}

// Memory that crosses an interface comes from here, so that the receiver can free it with
// CoTaskMemFree whichever module allocated it.
WINBASEAPI void* CoTaskMemAlloc(SIZE_T size);
WINBASEAPI void CoTaskMemFree(void* memory);

WINBASEAPI HRESULT CoCreateGuid(GUID* guid);
WINBASEAPI HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// capacity counts characters with the terminator: the braced form has 38, so 39 are needed. A
// smaller buffer gives 0.
WINBASEAPI int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);

WINBASEAPI HRESULT CreateStreamOnHGlobal(HANDLE null, BOOL, IStream** stream);
WINBASEAPI HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream);
