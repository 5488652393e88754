// CMediaType is an AM_MEDIA_TYPE that owns its format block. It is a value without a lock, and
// throws std::bad_alloc when memory runs out.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <span>
#include <vector>

namespace zelto {

// Times are counted in units of 100 ns.
constexpr REFERENCE_TIME kUnitsPerSecond = 10'000'000;

// The subtype that stands for a four-character code or a wave format tag.
constexpr GUID FourccSubtype(DWORD code)
{
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The format block; empty if there is none.
std::span<BYTE> FormatBytes(const AM_MEDIA_TYPE& type);

// The record that starts the format block, or null if the block is of another kind or too short.
template <class Record>
Record* FormatAs(const AM_MEDIA_TYPE& type, REFGUID formatType)
{
    const bool fits = type.formattype == formatType && FormatBytes(type).size() >= sizeof(Record);
    return fits ? reinterpret_cast<Record*>(type.pbFormat) : nullptr;
}

class CMediaType : public AM_MEDIA_TYPE {
public:
    // Samples have the fixed size 1 until SetSampleSize says otherwise.
    CMediaType();
    explicit CMediaType(REFGUID major, REFGUID sub = GUID{});
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}
    CMediaType(CMediaType&& other) noexcept;
    CMediaType& operator=(CMediaType other) noexcept;
    ~CMediaType();

    // Compares the three GUIDs and the format block.
    bool operator==(const CMediaType& other) const;

    bool IsPartiallySpecified() const;
    // Whether this type has everything that `partial` does not leave null.
    bool MatchesPartial(const CMediaType& partial) const;

    // Zero means that sizes vary.
    void SetSampleSize(ULONG size);

    // Sets the format block to a record and the bytes that follow it.
    template <class Record>
    void SetFormat(REFGUID formatType, const Record& record, std::span<const BYTE> extra = {})
    {
        SetFormatBytes(formatType, {reinterpret_cast<const BYTE*>(&record), sizeof record}, extra);
    }
    void SetFormatBytes(REFGUID formatType, std::span<const BYTE> bytes,
                        std::span<const BYTE> extra = {});

    // Empties the type and gives the place for a call's out-parameter.
    AM_MEDIA_TYPE* Put();
    // Fills a caller's uninitialised record.
    HRESULT CopyTo(AM_MEDIA_TYPE* out) const;
    // Gives a caller a new record in task memory.
    HRESULT CopyTo(AM_MEDIA_TYPE** out) const;
    // Takes over and frees a record in task memory, as enumerators and samples hand out.
    static CMediaType Adopt(AM_MEDIA_TYPE* allocated);

private:
    AM_MEDIA_TYPE Detach();
};

// The types that a pin proposes, in its order.
HRESULT GetMediaTypes(IPin* pin, std::vector<CMediaType>& types);

} // namespace zelto
