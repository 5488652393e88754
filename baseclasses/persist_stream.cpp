/*
 * Stores settings as a fixed text header with the version, followed by whatever the derived class
 * writes. Save and Load handle the header and then call WriteToStream or ReadFromStream with the
 * stream placed right behind it.
 */
#include "baseclasses/persist_stream.h"

#include <algorithm>
#include <array>

namespace zelto {
namespace {

// Eleven decimal digits and a space, in UTF-16.
using VersionText = std::array<char16_t, 12>;

// Fills the digits from the right: 42 becomes "00000000042 ". A DWORD has at most ten digits, so
// eleven always suffice.
VersionText FormatVersion(DWORD version)
{
    VersionText text;
    text.back() = u' ';
    for (auto digit = text.rbegin() + 1; digit != text.rend(); ++digit, version /= 10)
        *digit = static_cast<char16_t>(u'0' + version % 10);
    return text;
}

// Checks the form only; the number itself is neither compared nor passed on.
bool IsVersion(const VersionText& text)
{
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    return std::all_of(text.begin(), text.end() - 1, isDigit) && text.back() == u' ';
}

} // namespace

HRESULT ReadExactly(ISequentialStream* stream, std::span<std::byte> bytes)
{
    while (!bytes.empty()) {
        ULONG read = 0;
        RETURN_IF_FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read));
        // A read may succeed with fewer bytes than asked: if 10 of 24 come, the loop asks for the
        // other 14. Zero means the end, and a count above the request would take subspan out of
        // range.
        if (read == 0 || read > bytes.size())
            return E_FAIL;
        bytes = bytes.subspan(read);
    }
    return S_OK;
}

HRESULT WriteExactly(ISequentialStream* stream, std::span<const std::byte> bytes)
{
    ULONG written = 0;
    RETURN_IF_FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

STDMETHODIMP CPersistStream::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    VersionText version;
    RETURN_IF_FAILED(ReadExactly(stream, std::as_writable_bytes(std::span(version))));
    if (!IsVersion(version))
        return E_FAIL;
    return Guarded([&] { return ReadFromStream(stream); });
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL)
{
    if (!stream)
        return E_POINTER;
    const VersionText version = FormatVersion(GetSoftwareVersion());
    RETURN_IF_FAILED(WriteExactly(stream, std::as_bytes(std::span(version))));
    return Guarded([&] { return WriteToStream(stream); });
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    // The header takes 12 characters of 2 bytes, so a SizeMax of 100 gives 124.
    size->QuadPart = sizeof(VersionText) + SizeMax();
    return S_OK;
}

} // namespace zelto
