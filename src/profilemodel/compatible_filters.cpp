/*
 * Reads and changes which filter class a profile uses for each role, and matches the alternatives
 * it lists against properties of the system. FindClsidKey maps a role and stream to the key that
 * holds the CLSID, and both reading and writing go through it. ReadCompatibleFilters collects the
 * candidates with the properties they need, for enumeration as well as for the search.
 * ApplySystemProperties visits the known roles and streams and calls SelectCompatibleFilter, which
 * finds a match and stores it; a role without a match keeps its filter.
 */
#include "profilemodel/compatible_filters.h"

#include "profilemodel/codec_catalogue.h"
#include "profilemodel/profile_stream.h"
#include "profilemodel/system_properties.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

// Roles that have a filter for each stream of a kind, or without a kind one for the whole file.
struct RoleFamily {
    // Without a kind, the key carries neither codec name nor stream index.
    std::optional<ZDStreamKind> kind;
    std::span<const char* const> roles;
};

constexpr const char* kAudioRoles[] = {kAudioEncoderRole, kSoundProcessorRole};
constexpr const char* kVideoRoles[] = {kVideoEncoderRole, kColorspaceRole, kDeinterlacerRole,
                                       kResizerRole,      kFrameRateRole,  kMediaTypeRole,
                                       kWatermarkRole,    kTeeRole};
constexpr const char* kFileRoles[] = {kMuxerRole, kFileWriterRole};
// Serves both as the list of roles that FindClsidKey accepts and as the order in which
// ApplySystemProperties works. A new role has to be in one of these arrays, or it is refused with
// E_INVALIDARG.
constexpr RoleFamily kRoleFamilies[] = {
    {ZDStreamAudio, kAudioRoles}, {ZDStreamVideo, kVideoRoles}, {std::nullopt, kFileRoles}};

// The key of a role's CLSID; empty for a video stream that the catalogue names no codec for.
HRESULT FindClsidKey(IZDParamSet* set, const std::string& role, ULONG stream, std::string& key)
{
    // The one adapter that can be exchanged; its role's name is its key.
    const bool isAdapter = role == MakeName(kVideoEncoderRole, "proxy");
    // The adapter is looked up as the video encoder, so it shares that role's family and its codec
    // and stream suffix.
    const std::string filterRole = isAdapter ? kVideoEncoderRole : role;
    const auto family = std::ranges::find_if(kRoleFamilies, [&](const RoleFamily& candidate) {
        return std::ranges::find(candidate.roles, filterRole) != candidate.roles.end();
    });
    if (family == std::end(kRoleFamilies))
        return E_INVALIDARG;
    key = isAdapter ? role : MakeName(role, "clsid");
    // The stream number is ignored for these roles, so any value is accepted.
    if (!family->kind)
        return set ? S_OK : E_FAIL;
    const auto codec = GetCodecName(set, *family->kind, stream);
    // Reached for an audio stream past the end of the codec list, for an empty list and for a null
    // set.
    if (!codec)
        return E_FAIL;
    // An empty key counts as success: reading it then gives GUID_NULL, and writing to it does
    // nothing and returns S_OK.
    key = codec->empty() ? std::string() : MakeIndexedName(key, *codec, stream);
    return S_OK;
}

HRESULT ReadFilterClsid(IZDParamSet* set, const std::string& role, ULONG stream, CLSID& clsid)
{
    std::string key;
    RETURN_IF_FAILED(FindClsidKey(set, role, stream, key));
    clsid = key.empty() ? GUID{} : GetParamGuid(set, key, kFilterGraphObject);
    return S_OK;
}

// A candidate for a role, with the system properties it needs in the profile's order. That order
// matters to NeedsBeginWith.
struct CompatibleFilter {
    GUID clsid;
    std::vector<SystemProperty> needs;

    HRESULT CopyTo(ZDCompatibleFilter* record) const
    {
        record->guid = clsid;
        // The record gets its own enumerator over the needs, besides the CLSID.
        return SystemPropertyEnumerator::Create(needs, &record->systemProperties);
    }
};

std::vector<SystemProperty> GetFilterSystemProperties(IZDParamSet* set, const std::string& entry)
{
    // The part comes before the entry, as in "compatible_filter.system.property.count." followed
    // by the role and the candidate's index.
    const auto key = [&](const char* part) {
        return Format("compatible_filter.system.property.%s.%s", part, entry);
    };
    std::vector<SystemProperty> properties;
    const ULONG count = GetListCount(set, key("count"), kFilterGraphObject);
    for (ULONG i = 0; i < count; ++i)
        properties.push_back(
            {GetParamString(set, MakeIndexedName(key("key"), i), kFilterGraphObject),
             GetParamString(set, MakeIndexedName(key("value"), i), kFilterGraphObject)});
    return properties;
}

// A role without a list has its own filter, which needs what the system object itself reports.
HRESULT ReadOwnFilter(IZDParamSet* set, const std::string& role, ULONG stream,
                      CompatibleFilter& filter)
{
    // An unknown role or stream fails here, before a system object is created.
    RETURN_IF_FAILED(ReadFilterClsid(set, role, stream, filter.clsid));
    ComPtr<IZDSystemHandler> handler;
    RETURN_IF_FAILED(CreateInstance(CLSID_ZDSystem, handler));
    return SystemProperty::Ask(*handler, filter.needs.emplace_back());
}

HRESULT ReadCompatibleFilters(IZDParamSet* set, const std::string& role, ULONG stream,
                              std::vector<CompatibleFilter>& filters)
{
    const ULONG count =
        GetListCount(set, MakeName("compatible_filter.count", role), kFilterGraphObject);
    // Here the result is exactly one candidate, or an error. With a list, entries whose GUID text
    // is empty or malformed are left out, so there may be fewer candidates than the count says,
    // even none.
    if (count == 0)
        return ReadOwnFilter(set, role, stream, filters.emplace_back());
    for (ULONG i = 0; i < count; ++i) {
        const std::string entry = MakeIndexedName(role, i);
        const std::wstring text =
            GetParamString(set, MakeName("compatible_filter.guid", entry), kFilterGraphObject);
        // GUID_NULL is a real choice, "no adapter", and so cannot stand for a bad text.
        if (GUID clsid; !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &clsid)))
            filters.push_back({clsid, GetFilterSystemProperties(set, entry)});
    }
    return S_OK;
}

// The wanted properties must equal the filter's first needs, in the same order; the filter may
// need more. If it needs A, B and C, then A, B matches, but B, A and A, C do not. An empty request
// matches no filter, which keeps it from selecting the first one.
bool NeedsBeginWith(const CompatibleFilter& filter, std::span<const ZDSystemProperty> properties)
{
    return !properties.empty() && properties.size() <= filter.needs.size() &&
           std::ranges::equal(std::span(filter.needs).first(properties.size()), properties, {}, {},
                              SystemProperty::From);
}

} // namespace

STDMETHODIMP CCompatibleFilters::EnumCompatibleFilters(LPCWSTR role, ULONG stream,
                                                       IZDEnumCompatibleFilters** enumerator)
{
    // Cleared first, so that a later failure leaves the caller with a null pointer.
    RETURN_IF_FAILED(SetOut(enumerator, nullptr));
    if (!role)
        return E_POINTER;
    return Guarded([&] {
        std::vector<CompatibleFilter> filters;
        RETURN_IF_FAILED(ReadCompatibleFilters(ParamSet(), ToAnsi(role), stream, filters));
        return Enumerator<IZDEnumCompatibleFilters, ZDCompatibleFilter, CompatibleFilter,
                          E_POINTER>::Create(filters, enumerator);
    });
}

STDMETHODIMP CCompatibleFilters::SetFilterClsid(LPCWSTR role, ULONG stream, const CLSID* clsid)
{
    if (!role || !clsid)
        return E_POINTER;
    return Guarded([&] {
        std::string key;
        // The role is resolved before anything is written, so an unknown role or stream leaves the
        // set unchanged.
        RETURN_IF_FAILED(FindClsidKey(ParamSet(), ToAnsi(role), stream, key));
        return key.empty()
                   ? S_OK
                   : IgnoreRefusal(SetParamGuid(ParamSet(), *clsid, key, kFilterGraphObject));
    });
}

STDMETHODIMP CCompatibleFilters::GetFilterClsid(LPCWSTR role, ULONG stream, CLSID* clsid)
{
    if (!role || !clsid)
        return E_POINTER;
    return Guarded([&] { return ReadFilterClsid(ParamSet(), ToAnsi(role), stream, *clsid); });
}

STDMETHODIMP CCompatibleFilters::SelectCompatibleFilter(LPCWSTR role, ULONG stream, ULONG count,
                                                        const ZDSystemProperty* properties)
{
    if (!role || !properties)
        return E_POINTER;
    CLSID clsid{};
    // Any failure of the search, be it a missing property, no match or an unknown role, becomes
    // S_FALSE. ApplySystemProperties relies on this to carry on with the next role; a failed store
    // is still reported as an error.
    if (FindCompatibleFilter(role, stream, count, properties, &clsid) != S_OK)
        return S_FALSE;
    return SetFilterClsid(role, stream, &clsid);
}

STDMETHODIMP CCompatibleFilters::FindCompatibleFilter(LPCWSTR role, ULONG stream, ULONG count,
                                                      const ZDSystemProperty* properties,
                                                      CLSID* clsid)
{
    if (!role || !properties || !clsid)
        return E_POINTER;
    return Guarded([&] {
        // Created at the first search and reused by later ones.
        if (!m_system)
            RETURN_IF_FAILED(CreateInstance(CLSID_ZDSystem, m_system));
        const std::span wanted(properties, count);
        // Each wanted property must be present on this system before the profile's candidates are
        // even read. An answer of S_FALSE counts as absent.
        for (const ZDSystemProperty& property : wanted) {
            if (m_system->HasSystemProperty(&property) != S_OK)
                return E_INVALIDARG;
        }
        std::vector<CompatibleFilter> filters;
        RETURN_IF_FAILED(ReadCompatibleFilters(ParamSet(), ToAnsi(role), stream, filters));
        // The first match in the profile's order wins, so the order of the list expresses
        // preference.
        for (const CompatibleFilter& filter : filters) {
            if (NeedsBeginWith(filter, wanted))
                return SetOut(clsid, filter.clsid);
        }
        return E_INVALIDARG;
    });
}

STDMETHODIMP CCompatibleFilters::ApplySystemProperties(ULONG count,
                                                       const ZDSystemProperty* properties)
{
    return Guarded([&] {
        const ComPtr<IZDParamSet> set = ParamSet();
        // Without this test a missing set would look like success, because SelectCompatibleFilter
        // turns failed searches into S_FALSE.
        if (!set)
            return E_FAIL;
        for (const auto& [kind, roles] : kRoleFamilies) {
            // Roles of the whole file are visited once, as stream 0.
            const ULONG streams = kind ? GetStreamCount(set, *kind) : 1;
            for (ULONG stream = 0; stream < streams; ++stream) {
                for (const std::string role : roles) {
                    // Each role is tried under its own name and as an adapter. Where there is no
                    // such adapter the search fails and the resulting S_FALSE passes
                    // RETURN_IF_FAILED. A real failure ends the walk, and roles handled before it
                    // keep their new filters.
                    for (const std::string& name : {role, MakeName(role, "proxy")})
                        RETURN_IF_FAILED(SelectCompatibleFilter(FromAnsi(name).c_str(), stream,
                                                                count, properties));
                }
            }
        }
        return S_OK;
    });
}

} // namespace zelto
