/*
 * Manages the two things a media type owns, the format block in task memory and the reference in
 * pUnk. Copies duplicate the block through SetFormatBytes, while moves and hand-overs to callers
 * go through Detach, which leaves an empty type behind so that nothing is freed twice.
 */
#include "baseclasses/media_type.h"

#include "baseclasses/com_ptr.h"
#include "baseclasses/result.h"
#include "baseclasses/task_memory.h"

#include <algorithm>

namespace zelto {
namespace {

// Members not named are zero, so an empty type has null GUIDs and counts as partially specified.
constexpr AM_MEDIA_TYPE kEmptyType{.bFixedSizeSamples = TRUE, .lSampleSize = 1};

bool SameFormat(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    return a.formattype == b.formattype && std::ranges::equal(FormatBytes(a), FormatBytes(b));
}

} // namespace

std::span<BYTE> FormatBytes(const AM_MEDIA_TYPE& type)
{
    // A null pointer with a nonzero cbFormat gives an empty span, so nobody reads through it.
    return {type.pbFormat, type.pbFormat ? type.cbFormat : 0};
}

CMediaType::CMediaType() : AM_MEDIA_TYPE(kEmptyType) {}

CMediaType::CMediaType(REFGUID major, REFGUID sub) : CMediaType()
{
    majortype = major;
    subtype = sub;
}

// The delegated constructor has finished before the block is allocated, so the destructor still
// runs if SetFormatBytes throws; pUnk is null until the last step.
CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : CMediaType(other.majortype, other.subtype)
{
    bFixedSizeSamples = other.bFixedSizeSamples;
    bTemporalCompression = other.bTemporalCompression;
    lSampleSize = other.lSampleSize;
    SetFormatBytes(other.formattype, FormatBytes(other));
    pUnk = ComPtr(other.pUnk).Detach();
}

CMediaType::CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other.Detach()) {}

// The parameter is already a full copy, so running out of memory leaves the target as it was. The
// swap hands the old contents to the parameter, which frees them.
CMediaType& CMediaType::operator=(CMediaType other) noexcept
{
    std::swap<AM_MEDIA_TYPE>(*this, other);
    return *this;
}

CMediaType::~CMediaType()
{
    CoTaskMemFree(pbFormat);
    if (pUnk)
        pUnk->Release();
}

bool CMediaType::operator==(const CMediaType& other) const
{
    return majortype == other.majortype && subtype == other.subtype && SameFormat(*this, other);
}

bool CMediaType::IsPartiallySpecified() const
{
    // A null subtype alone does not make a type partial.
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

bool CMediaType::MatchesPartial(const CMediaType& partial) const
{
    // A null format type in `partial` leaves the format block uncompared too.
    return (partial.majortype == GUID_NULL || partial.majortype == majortype) &&
           (partial.subtype == GUID_NULL || partial.subtype == subtype) &&
           (partial.formattype == GUID_NULL || SameFormat(*this, partial));
}

void CMediaType::SetSampleSize(ULONG size)
{
    bFixedSizeSamples = size != 0;
    lSampleSize = size;
}

void CMediaType::SetFormatBytes(REFGUID formatType, std::span<const BYTE> bytes,
                                std::span<const BYTE> extra)
{
    const size_t size = bytes.size() + extra.size();
    BYTE* block = nullptr;
    if (size > 0) {
        block = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (!block)
            throw std::bad_alloc();
        // The inner copy returns the place where it stopped, and `extra` goes there: a record of
        // 18 bytes and 2 extra ones fill a block of 20.
        std::ranges::copy(extra, std::ranges::copy(bytes, block).out);
    }
    formattype = formatType;
    cbFormat = static_cast<ULONG>(size);
    // Freed last: the new bytes may come from the old block.
    CoTaskMemFree(std::exchange(pbFormat, block));
}

AM_MEDIA_TYPE* CMediaType::Put()
{
    *this = {};
    return this;
}

HRESULT CMediaType::CopyTo(AM_MEDIA_TYPE* out) const
{
    if (!out)
        return E_POINTER;
    // The copy is complete before `out` is written, and Detach passes its block and reference to
    // the caller.
    return Guarded([&] { return SetOut(out, CMediaType(*this).Detach()); });
}

HRESULT CMediaType::CopyTo(AM_MEDIA_TYPE** out) const
{
    RETURN_IF_FAILED(SetOut(out, nullptr));
    TaskMemory<AM_MEDIA_TYPE> record;
    *record.Put() = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!record)
        return E_OUTOFMEMORY;
    RETURN_IF_FAILED(CopyTo(record.Get()));
    return SetOut(out, record.Detach());
}

CMediaType CMediaType::Adopt(AM_MEDIA_TYPE* allocated)
{
    CMediaType type;
    // A shallow copy: the block and the reference now belong to `type`, so only the outer record
    // is freed.
    if (allocated)
        *type.Put() = *allocated;
    CoTaskMemFree(allocated);
    return type;
}

AM_MEDIA_TYPE CMediaType::Detach()
{
    return std::exchange<AM_MEDIA_TYPE>(*this, kEmptyType);
}

HRESULT GetMediaTypes(IPin* pin, std::vector<CMediaType>& types)
{
    types.clear();
    ComPtr<IEnumMediaTypes> enumerator;
    RETURN_IF_FAILED(pin->EnumMediaTypes(enumerator.Put()));
    // Any result but S_OK ends the list, and the types gathered so far are kept.
    for (AM_MEDIA_TYPE* type; enumerator->Next(1, &type, nullptr) == S_OK;)
        types.push_back(CMediaType::Adopt(type));
    return S_OK;
}

} // namespace zelto
