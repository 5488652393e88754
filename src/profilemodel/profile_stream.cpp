/*
 * Builds the names under which a stream's settings lie in the parameter set and reads them afresh
 * on each call, so a change in the set shows at once. The codec comes first: Key puts it into the
 * name, NamedGroup looks that name up, and Constraints joins codec and mode.
 */
#include "profilemodel/profile_stream.h"

#include "profilemodel/codec_catalogue.h"

namespace zelto {

ULONG GetListCount(IZDParamSet* set, ParamName key, ParamName object)
{
    constexpr ULONG kMaxCount = 64;
    const ULONG count = GetParamUI4(set, key, object);
    // Exactly 64 still passes; 65 throws before a caller can start its loop.
    if (count > kMaxCount)
        throw HError{E_INVALIDARG};
    return count;
}

std::string KindKey(ZDStreamKind kind, ParamName suffix)
{
    return MakeName(kind == ZDStreamAudio ? "audio" : "video", suffix);
}

ULONG GetStreamCount(IZDParamSet* set, ZDStreamKind kind)
{
    return GetListCount(set, KindKey(kind, "stream.count"), kFilterGraphObject);
}

std::string ConstraintsObject(const std::string& codec, const std::string& mode)
{
    if (codec.empty())
        return {};
    return MakeName("constraints", mode.empty() ? codec : MakeName(codec, mode));
}

bool ProfileStream::Exists() const
{
    // Read without the limit of GetListCount, so a large count does not throw here.
    return m_index < GetParamUI4(m_set, KindKey(m_kind, "stream.count"), kFilterGraphObject);
}

bool ProfileStream::IsLocked() const
{
    const auto lock = Query<IZDLockObject>(m_set);
    // A set that offers no lock interface counts as locked. Otherwise S_OK alone means locked, and
    // S_FALSE or a failure means open.
    return !lock || lock->IsLocked() == S_OK;
}

std::string ProfileStream::OwnKey(const char* suffix) const
{
    return MakeIndexedName(KindKey(m_kind, suffix), m_index);
}

std::string ProfileStream::Codec() const
{
    return GetParamAnsi(m_set, OwnKey("stream.codec"), kFilterGraphObject);
}

std::string ProfileStream::Mode() const
{
    return GetParamAnsi(m_set, OwnKey("stream.codec.mode"), kFilterGraphObject);
}

HRESULT ProfileStream::StoreMode(const std::string& mode) const
{
    return IgnoreRefusal(
        SetParamString(m_set, mode, OwnKey("stream.codec.mode"), kFilterGraphObject));
}

std::string ProfileStream::Key(ParamName key) const
{
    return MakeIndexedName(key, Codec(), m_index);
}

std::string ProfileStream::NamedGroup(const char* role) const
{
    if (Codec().empty())
        return {};
    return GetParamAnsi(m_set, Key(MakeName(role, "name")), kFilterGraphObject);
}

std::string ProfileStream::Group(const char* role) const
{
    return Exists() ? NamedGroup(role) : std::string();
}

std::string ProfileStream::Constraints() const
{
    const std::string codec = Codec();
    // An audio mode counts only if the codec has modes, so a leftover one cannot select a wrong
    // constraints object.
    const bool hasModes = m_kind == ZDStreamVideo || HasAudioCodecModes(m_set, codec);
    return ConstraintsObject(codec, hasModes ? Mode() : std::string());
}

} // namespace zelto
