/*
 * Looks up the name, class and proxy of a filter role in a profile, either for a shared role or
 * for one stream, and turns class text into a CLSID.
 */
#include "graph/roles.h"

namespace zelto {
namespace {

RoleEntry ReadKeys(IZDParamSet* set, const char* role, const std::string& suffix)
{
    const auto read = [&](const char* field) {
        return GetParamString(set, MakeName(role, field) + suffix, kFilterGraphObject);
    };
    return {read("name"), read("clsid"), read("proxy")};
}

} // namespace

RoleEntry ReadRole(IZDParamSet* set, const char* role)
{
    return ReadKeys(set, role, "");
}

RoleEntry ReadRole(IZDParamSet* set, const char* role, const StreamId& stream)
{
    // The same three keys, each with a dot and the stream's indexed codec name after it.
    return ReadKeys(set, role, '.' + MakeIndexedName(stream.codec, stream.index));
}

std::wstring VideoFilterName(IZDParamSet* set, const char* role, int stream)
{
    // Two lookups: the stream's number gives its codec, then role, codec and number together give
    // the key of the filter's name.
    const std::string codec =
        GetParamAnsi(set, MakeIndexedName("codec.video.name", stream), "codec");
    return GetParamString(set, MakeIndexedName(MakeName(role, "name"), codec, stream),
                          kFilterGraphObject);
}

CLSID ParseClsid(const std::wstring& text)
{
    CLSID clsid;
    // Throws before the unset clsid could be returned.
    ThrowHError(CLSIDFromString(text.c_str(), &clsid));
    return clsid;
}

} // namespace zelto
