// ProfileStream finds what belongs to one stream of a profile: its codec and mode, the objects
// ("groups") that hold its filters' settings, and its constraints. It caches nothing. A null set
// reads as empty.
#pragma once

#include "core/filter_roles.h"
#include "core/params.h"

#include <zelto/profile.h>

namespace zelto {

/// A count that is to drive a loop. No profile has many of anything, and each read of a missing
/// item would grow the set: a count above 64 throws HError with E_INVALIDARG.
ULONG GetListCount(IZDParamSet* set, ParamName key, ParamName object = {});

/// "video.suffix" or "audio.suffix".
std::string KindKey(ZDStreamKind kind, ParamName suffix);

/// As GetListCount.
ULONG GetStreamCount(IZDParamSet* set, ZDStreamKind kind);

/// "constraints.codec.mode" or "constraints.codec"; without a codec the default object.
std::string ConstraintsObject(const std::string& codec, const std::string& mode);

class ProfileStream {
public:
    ProfileStream(IZDParamSet* set, ZDStreamKind kind, ULONG index)
        : m_set(set), m_kind(kind), m_index(index)
    {
    }

    IZDParamSet* Set() const { return m_set; }
    ULONG Index() const { return m_index; }
    /// Whether the index is below the profile's count of such streams.
    bool Exists() const;
    bool IsLocked() const;

    std::string Codec() const;
    std::string Mode() const;
    HRESULT StoreMode(const std::string& mode) const;

    /// "key.codec.index", as the stream's entries in the object "filtergraph" are called.
    std::string Key(ParamName key) const;
    /// The object that the profile names for the role's filter.
    std::string NamedGroup(const char* role) const;
    /// The same, but the default object for a stream that does not exist.
    std::string Group(const char* role) const;
    std::string Constraints() const;

private:
    std::string OwnKey(const char* suffix) const;

    ComPtr<IZDParamSet> m_set;
    ZDStreamKind m_kind;
    ULONG m_index;
};

/// For writes whose refusal by a lock is not reported.
inline HRESULT IgnoreRefusal(HRESULT hr)
{
    return FAILED(hr) ? hr : S_OK;
}

} // namespace zelto
