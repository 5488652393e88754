#include "host/profiles.h"

#include "baseclasses/bstr.h"
#include "baseclasses/scope_guard.h"
#include "baseclasses/task_memory.h"
#include "baseclasses/variant.h"
#include "host/modules.h"
#include "host/number.h"
#include "platform/guid_text.h"
#include "platform/text.h"

#include <zelto/built_in_profiles.h>
#include <zelto/classes.h>
#include <zelto/foreign/classes.h>
#include <zelto/plugins.h>
#include <zelto/profile_capabilities.h>
#include <zelto/profile_views.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <set>

extern "C" {
#include <libavutil/avstring.h>
}

namespace zelto::host {
namespace {

namespace fs = std::filesystem;

constexpr char kCannotList[] = "cannot list the profiles";
constexpr char kMuxerObject[] = "mpeg4mux";

// An object's or a key's name, as a message says it: the default object's name is empty.
std::string InWords(const std::string& name)
{
    return name.empty() ? "the default object" : name;
}

struct VideoEncoder {
    CLSID clsid;
    const char* name;
};

constexpr VideoEncoder kVideoEncoders[] = {
    {CLSID_ZDAVCEncoder, "software AVC"},           {CLSID_ZDMPEG4Encoder, "software MPEG-4"},
    {CLSID_ZDMJPGEncoder, "software Motion JPEG"},  {CLSID_ZDNVAVCEncoder, "NVIDIA CUDA"},
    {CLSID_ZDIntelAVCEncoder, "Intel Media SDK"},   {CLSID_ATIMPEGVideoEncoder, "ATI Stream"},
    {CLSID_ZDAvcEncMftWrapper, "Media Foundation"},
};

VideoEncoder EncoderOf(IZDProfile* profile)
{
    CLSID clsid{};
    As<IZDCompatibleFilters>(profile)->GetFilterClsid(L"video.encoder", 0, &clsid);
    const auto found = std::ranges::find(kVideoEncoders, clsid, &VideoEncoder::clsid);
    return found != std::end(kVideoEncoders) ? *found : VideoEncoder{clsid, "unknown"};
}

// How --list shows a profile's ID, and --profile takes it.
std::string IdText(ULONG id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id));
    return text;
}

// Null if there is none.
ComPtr<IZDProfile> CreateProfile(REFGUID id)
{
    ComPtr<IZDProfile> profile;
    const HRESULT hr =
        Create<IZDEnumProfiles>(CLSID_ZDEnumProfiles)->CreateProfile(id, profile.Put());
    Check(hr == E_INVALIDARG ? S_OK : hr, "cannot create the profile");
    return profile;
}

std::map<ULONG, ComPtr<IZDProfile>> ProfilesById()
{
    std::map<ULONG, ComPtr<IZDProfile>> profiles;
    const auto add = [&](const ComPtr<IZDProfile>& profile) {
        GUID guid;
        Check(profile ? profile->GetGUID(&guid) : E_UNEXPECTED, kCannotList);
        profiles[guid.Data1] = profile;
    };
    const auto list = Create<IZDEnumProfiles>(CLSID_ZDEnumProfiles);
    for (const GUID& set : {kZDCompleteSet, kZDDevicesAndHardwareSet, kZDGradesSet, kZDDevicesSet,
                            kZDNvidiaSet, kZDIntelSet, kZDAtiSet, kZDMftSet}) {
        LONG count = 0;
        Check(As<IZDEnumProfilesView>(list)->SetView(set), kCannotList);
        Check(list->Open(ZD_BUILT_IN_PROFILES), kCannotList);
        Check(list->GetCount(&count), kCannotList);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IZDProfile> profile;
            Check(list->Get(i, profile.Put()), kCannotList);
            add(profile);
        }
    }
    add(CreateProfile(kZDAppleIPod15Profile));
    add(CreateProfile(kZDMftAppleIPod40Profile));
    return profiles;
}

ComPtr<IZDParamSet> ValuesOf(IZDProfile* profile)
{
    ComPtr<IZDParamSet> values;
    Check(As<IZDObjectParamSet>(profile)->GetParamSet(values.Put(), nullptr),
          "the profile is empty");
    return values;
}

// Empty for a key that is missing.
Variant Read(IZDProfile* profile, const std::string& object, const std::string& key)
{
    Variant value;
    Check(ValuesOf(profile)->GetParam(key.c_str(), value.Put(), object.c_str()),
          "cannot read " + key);
    return value;
}

void Write(IZDProfile* profile, const std::string& object, const std::string& key,
           const Variant& value)
{
    const HRESULT hr = ValuesOf(profile)->SetParam(key.c_str(), &value, object.c_str());
    Check(hr == S_FALSE ? E_ACCESSDENIED : hr, "the profile does not let " + key + " be set");
}

// What a profile holds: the names of all its objects, and the keys of one, each sorted.
struct Contents {
    std::vector<std::string> objects;
    std::vector<std::string> keys;
};

Contents ContentsOf(IZDProfile* profile, const std::string& object)
{
    const auto values = As<IZDEnumParams>(ValuesOf(profile));
    Contents contents;
    if (Check(values->Reset(), "cannot read the profile") != S_OK)
        return contents;
    for (IZDParamItem item{}; Check(values->Next(&item), "cannot read the profile") == S_OK;) {
        const ScopeGuard free([&] { values->FreeItem(&item); });
        if (contents.objects.empty() || contents.objects.back() != item.object)
            contents.objects.emplace_back(item.object);
        if (item.object == object)
            contents.keys.emplace_back(item.key);
    }
    return contents;
}

bool Has(const std::vector<std::string>& keys, const std::string& key)
{
    return std::ranges::find(keys, key) != keys.end();
}

// "stem" of "stem.12", or nothing where the key does not end in an entry's number. Lists number
// their entries without leading zeros, so "stem.012" is no entry of them.
std::optional<std::string> StemOf(const std::string& key)
{
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos || dot + 1 == key.size() ||
        !std::all_of(key.begin() + dot + 1, key.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        (key[dot + 1] == '0' && dot + 2 < key.size()))
        return std::nullopt;
    return key.substr(0, dot);
}

// Whether a key that an object lacks is an entry of one of its lists, rather than a typo. A list
// "stem" counts its entries in "stem.count" (or "stem..count", as IZDEnum keeps them), and an entry
// is "stem.N" or, where an entry has several fields, "stem.field.N". An entry is known by its
// list's count, by another entry of the same field, or as a field of a plug-in list; a field that
// none of these names may be a typo.
bool IsListEntry(const std::vector<std::string>& keys, const std::string& key)
{
    const std::optional<std::string> stem = StemOf(key);
    if (!stem)
        return false;
    const bool otherEntry =
        std::ranges::any_of(keys, [&](const std::string& other) { return StemOf(other) == stem; });
    const bool pluginField =
        Has(keys, kPluginCountKey) &&
        std::ranges::find(kPluginEntryKeys, *stem) != std::end(kPluginEntryKeys);
    return Has(keys, *stem + ".count") || Has(keys, *stem + "..count") || otherEntry || pluginField;
}

// The key that counts the entries of the list that `entry` (a list entry) belongs to, or nothing
// where the object has none. The count stands with the whole stem, as "stem.count" or
// "stem..count", or with the stem less an entry's field, as "audio.stream.count" does for
// "audio.stream.codec.0", or in the plural, as "chapters.count" does for "chapter.text.0". It goes
// no further up: "codec.audio.count" counts the codecs, not the modes of
// "codec.audio.mode.name.aac.1".
std::optional<std::string> CountKeyOf(const std::vector<std::string>& keys,
                                      const std::string& entry)
{
    const std::optional<std::string> stem = StemOf(entry);
    if (!stem)
        return std::nullopt;
    std::vector<std::string> counts = {*stem + "..count", *stem + ".count", *stem + "s.count"};
    if (const std::size_t field = stem->rfind('.'); field != std::string::npos) {
        const std::string list = stem->substr(0, field);
        counts.insert(counts.end(), {list + ".count", list + "s.count"});
    }
    const auto found =
        std::ranges::find_if(counts, [&](const auto& count) { return Has(keys, count); });
    return found != counts.end() ? std::optional(*found) : std::nullopt;
}

// The number of characters to insert, delete or replace to make one text of the other.
std::size_t EditDistance(std::string_view from, std::string_view to)
{
    std::vector<std::size_t> row(to.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (const char letter : from) {
        std::size_t diagonal = row[0]++;
        for (std::size_t j = 1; j <= to.size(); ++j)
            diagonal = std::exchange(
                row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (letter != to[j - 1])}));
    }
    return row.back();
}

// "are a, b" or "is a": those names nearest to `name`, at most a few.
std::string Closest(const std::string& name, std::vector<std::string> names)
{
    constexpr std::size_t kShown = 3;
    std::ranges::stable_sort(names, {},
                             [&](const std::string& other) { return EditDistance(name, other); });
    names.resize(std::min(names.size(), kShown));
    std::string list;
    for (const std::string& other : names)
        list += (list.empty() ? "" : ", ") + InWords(other);
    return (names.size() == 1 ? "is " : "are ") + list;
}

// The value that the text spells, or nothing if it is none of that type.
std::optional<Variant> ParseValue(const std::string& text, VARTYPE type)
{
    const std::optional<LONGLONG> integer = ParseNumber<LONGLONG>(text);
    const std::optional<double> real = ParseNumber<double>(text);
    if (type == VT_EMPTY)
        type = ParseNumber<int>(text) ? VT_INT : integer ? VT_I8 : real ? VT_R8 : VT_BSTR;
    if (type == VT_BSTR)
        return Variant(FromUtf8(text));
    const bool takesReals = type == VT_R4 || type == VT_R8;
    if (!integer && !(takesReals && real))
        return {};
    Variant value = integer ? Variant(*integer) : Variant(*real);
    return SUCCEEDED(value.ChangeType(type)) ? std::optional(value) : std::nullopt;
}

// The calculator's own description of the streams.
ZDSource Describe(IZDProfile* profile, const FileSource& source)
{
    std::vector<DSSourceInfo> records;
    for (const FilePin* pin : source.Streams())
        records.push_back({pin->Type(), source.Duration()});
    std::vector<DSSourceInfo*> list;
    for (DSSourceInfo& record : records)
        list.push_back(&record);

    constexpr char kReason[] = "the calculator does not take the input";
    TaskMemory<ZDSource> described;
    Check(As<IZDProfileCalculator2>(profile)->SetSource(list.data(), LONG(list.size())), kReason);
    Check(As<IZDProfileCalculator>(profile)->GetSource(described.Put()), kReason);
    // It takes no rates from media types, and needs those of streams that are passed on.
    for (ULONG i = 0; const FilePin* pin : source.Streams()) {
        const auto* wave = FormatAs<WAVEFORMATEX>(pin->Type(), FORMAT_WaveFormatEx);
        if (wave && i < described->audioCount)
            described->audio[i++].format.bitrate =
                wave->wBitsPerSample ? 0 : 8 * wave->nAvgBytesPerSec;
    }
    return *described.Get();
}

// What the system object said of each encoder family: "1", or why it cannot run.
using MachineAnswers = std::map<std::string, std::string>;

// Takes over both strings of a property.
struct SystemProperty {
    explicit SystemProperty(ZDSystemProperty& property)
        : key(ToUtf8(BstrView(property.key))), value(ToUtf8(BstrView(property.value)))
    {
        SysFreeString(std::exchange(property.key, nullptr));
        SysFreeString(std::exchange(property.value, nullptr));
    }

    std::string key, value;
};

// "INTEL MSDK: NO INTEL DEVICE": each property that the encoder needs and the machine answers
// otherwise, in the system's own words. A property that is named as the encoder is, such as
// "NVIDIA CUDA", gives its answer alone.
std::string WhatItLacks(IZDProfile* profile, const VideoEncoder& encoder,
                        const MachineAnswers& answers)
{
    constexpr char kReason[] = "cannot tell what the encoder needs";
    ComPtr<IZDEnumCompatibleFilters> filters;
    Check(As<IZDCompatibleFilters>(profile)->EnumCompatibleFilters(L"video.encoder", 0,
                                                                   filters.Put()),
          kReason);
    std::string lacks;
    for (ZDCompatibleFilter filter; filters->Next(1, &filter, nullptr) == S_OK;) {
        const auto needs = ComPtr<IZDEnumSystemProperties>::Adopt(filter.systemProperties);
        if (filter.guid != encoder.clsid || !needs)
            continue;
        for (ZDSystemProperty need; needs->Next(1, &need, nullptr) == S_OK;) {
            const SystemProperty wanted(need);
            const auto answer = answers.find(wanted.key);
            if (answer != answers.end() && answer->second == wanted.value)
                continue;
            const bool named = av_strcasecmp(wanted.key.c_str(), encoder.name) == 0;
            lacks += (lacks.empty() ? "" : "; ") + (named ? "" : wanted.key + ": ") +
                     (answer == answers.end() ? "no answer" : answer->second);
        }
    }
    return lacks.empty() ? "the system object does not say why" : lacks;
}

constexpr LONGLONG kBitTimePerByte = 8 * 10'000'000; // bits per byte, 100-ns units per second
constexpr ULONG kMainVideo = 0;

// A bound of the main video's constraints, or 0.
ULONG VideoBitrateBound(IZDProfile* profile, const char* key)
{
    Variant bound;
    return SUCCEEDED(As<IZDConstraints>(profile)->GetConstraint(ZDStreamVideo, kMainVideo, key,
                                                                bound.Put())) &&
                   SUCCEEDED(bound.ChangeType(VT_UI4))
               ? bound.ulVal
               : 0;
}

// Of a file size, the part that the calculator leaves to the encoders' rate control: 1 in 100.
constexpr LONGLONG kRateControlShare = 100;

std::string WhatHoldsTheVideo(IZDProfile* profile, ULONG bitrate)
{
    const ULONG most = VideoBitrateBound(profile, "video.bitrate.max");
    return most != 0 && bitrate >= most
               ? "the profile allows no more than " + std::to_string(most) + " bit/s of video"
               : "the profile's own rules give no more";
}

// Empty for a value that is missing or no text.
std::wstring TextOf(Variant value)
{
    return SUCCEEDED(value.ChangeType(VT_BSTR)) && value.bstrVal ? value.bstrVal : L"";
}

// An entry of a stream's plug-in list.
struct ListedPlugin {
    std::string list;
    ULONG entry;
    ZDPluginType type; // the list's
    std::wstring name, path;
    CLSID clsid; // GUID_NULL for none
};

// Those of the lists that the source's streams have, which are numbered within their kind. A class
// that is no class fails the encode, which then says so; such an entry is not given.
std::vector<ListedPlugin> ListedPlugins(IZDProfile* profile, const FileSource& source)
{
    const struct {
        const char* lists;
        GUID majorType;
        ZDPluginType type;
    } kinds[] = {{"video.plugingraph", MEDIATYPE_Video, ZDPluginVideo},
                 {"audio.plugingraph", MEDIATYPE_Audio, ZDPluginAudio}};
    std::vector<ListedPlugin> listed;
    for (const auto& kind : kinds) {
        const auto streams = std::ranges::count_if(source.Streams(), [&](const FilePin* pin) {
            return pin->Type().majortype == kind.majorType;
        });
        for (int stream = 0; stream < streams; ++stream) {
            const std::string list = kind.lists + ("." + std::to_string(stream));
            Variant count = Read(profile, list, kPluginCountKey);
            for (ULONG i = 0; SUCCEEDED(count.ChangeType(VT_UI4)) && i < count.ulVal; ++i) {
                const auto text = [&](const char* key) {
                    return TextOf(Read(profile, list, key + ("." + std::to_string(i))));
                };
                const std::wstring named = text(kPluginClassKey);
                CLSID clsid = GUID_NULL;
                if (named.empty() || SUCCEEDED(CLSIDFromString(named.c_str(), &clsid)))
                    listed.push_back(
                        {list, i, kind.type, text(kPluginNameKey), text(kPluginPathKey), clsid});
            }
        }
    }
    return listed;
}

using InstalledPlugin = std::unique_ptr<PluginInfo, decltype(&FreePluginInfo)>;

// As the builder sees them: none at all where they cannot be listed.
std::vector<InstalledPlugin> InstalledPlugins()
{
    std::vector<InstalledPlugin> installed;
    ComPtr<IZDEnumPlugins> loader;
    ULONG count = 0;
    if (FAILED(CreateInstance(CLSID_ZDPlugInLoader, loader)) ||
        FAILED(loader->CountInstalled(&count)))
        return installed;
    for (ULONG i = 0; i < count; ++i) {
        PluginInfo* info = nullptr;
        if (SUCCEEDED(loader->GetInstalled(i, &info)))
            installed.emplace_back(info, &FreePluginInfo);
    }
    return installed;
}

// By the builder's own rule, which the listing keeps to: every module that it lists lies in the
// plug-in folder.
bool IsLeftOut(const ListedPlugin& plugin, const std::vector<InstalledPlugin>& installed)
{
    return std::ranges::none_of(installed, [&](const InstalledPlugin& candidate) {
        return IsNamedPlugin(*candidate, plugin.type, plugin.clsid, [&] {
            return LeadToOneFile(ToPath(BstrView(candidate->path)), ToPath(plugin.path));
        });
    });
}

// The folder that the loader lists: "plug-ins" beside the module, which lies beside this program,
// or else the module's own.
fs::path PluginFolder()
{
    const fs::path own = ThisModulePath().parent_path();
    std::error_code ignored;
    return fs::is_directory(own / "plug-ins", ignored) ? own / "plug-ins" : own;
}

std::string KindOf(const ListedPlugin& plugin)
{
    return plugin.type == ZDPluginVideo ? "video" : "audio";
}

// Why the loader takes no plug-in of `module`, a regular file of the plug-in folder `home` by its
// resolved name, which it loaded and asked as this does.
std::string WhyItListsNothing(const fs::path& home, const fs::path& module,
                              const std::vector<InstalledPlugin>& installed)
{
    const Library library =
        Library::Checked(module, [&](const fs::path& real) { return LiesWithin(home, real); });
    ZDGetPluginsInfoFunction* getInfo = nullptr;
    if (!library)
        return "it does not load";
    if (!library.Bind(getInfo, "ZDGetPluginsInfo"))
        return "it has no ZDGetPluginsInfo";
    TaskMemory<PluginInfo> block;
    ULONG count = 0;
    if (const HRESULT hr = getInfo(block.Put(), &count); FAILED(hr)) {
        std::ignore = block.Detach(); // after a failure it is not ours to free
        return Explain("its ZDGetPluginsInfo fails", hr);
    }
    const std::span records(block.Get(), block ? count : 0);
    const ScopeGuard clear([&] {
        for (PluginInfo& record : records)
            ClearPluginInfo(&record);
    });
    if (records.empty())
        return "it lists no plug-in";
    for (const PluginInfo& record : records) {
        const auto first = std::ranges::find_if(installed, [&](const InstalledPlugin& candidate) {
            return candidate->clsid == record.clsid;
        });
        if (first != installed.end())
            return "the module " + ToUtf8(BstrView((*first)->path)) +
                   ", found first, lists its class " + ToUtf8(GuidText(record.clsid));
    }
    return "each of its plug-ins names more than " + std::to_string(kMaxPluginPages) +
           " property pages, or none where it counts some";
}

// Why the loader lists nothing at the entry's path that fits it, by the rules with which it lists
// the plug-in folder (the same as the loader's, and in its order); empty where no file is there.
std::string WhyPassedOver(const ListedPlugin& plugin, const std::vector<InstalledPlugin>& installed)
{
    const fs::path path = ToPath(plugin.path), folder = PluginFolder();
    std::error_code error, folderError;
    const fs::path real = ResolvedPath(path, error), home = ResolvedPath(folder, folderError);
    if (plugin.path.empty() || error || folderError)
        return {};
    const auto named = [](const fs::path& file) { return ToUtf8(FromPath(file)); };
    const std::string passed = named(path) + " is passed over, as ";
    // The folder may be named through a link, and the file may be one, leading out.
    const fs::path parent = ResolvedPath(fs::absolute(path).parent_path(), error);
    if (!LiesWithin(fs::absolute(folder).lexically_normal(),
                    fs::absolute(path).lexically_normal()) &&
        !LiesWithin(home, parent / path.filename()))
        return passed + "it lies outside the plug-in folder " + named(folder);
    if (FromPath(path.filename().extension()) != kModuleExtension)
        return passed + "its name does not end in " + ToUtf8(kModuleExtension) + ", in lower case";
    // Not every system calls a link a link, so the resolved name decides.
    if (!LiesWithin(home, real))
        return passed + "it leads out of the plug-in folder through a link, to " + named(real);
    if (!fs::is_regular_file(real, error))
        return passed + "it is not a regular file";
    const bool listed = std::ranges::any_of(installed, [&](const InstalledPlugin& candidate) {
        return LeadToOneFile(ToPath(BstrView(candidate->path)), path);
    });
    if (listed)
        return named(path) + " has no " +
               (plugin.clsid != GUID_NULL ? "plug-in of that class" : KindOf(plugin) + " plug-in");
    return passed + WhyItListsNothing(home, real, installed);
}

std::string WhyLeftOut(const ListedPlugin& plugin, const std::vector<InstalledPlugin>& installed)
{
    const std::string passedOver = WhyPassedOver(plugin, installed);
    const std::string clsid = ToUtf8(GuidText(plugin.clsid));
    if (plugin.clsid != GUID_NULL && !passedOver.empty())
        return "no installed plug-in has the class " + clsid + ", and " + passedOver;
    if (plugin.clsid != GUID_NULL)
        return "no installed plug-in is at " + ToUtf8(plugin.path) + " or has the class " + clsid;
    if (!passedOver.empty())
        return passedOver;
    if (plugin.path.empty()) {
        const std::string entry = "." + std::to_string(plugin.entry);
        return "it names no plug-in; set " + plugin.list + ":" + kPluginPathKey + entry + " or " +
               kPluginClassKey + entry;
    }
    return "no installed " + KindOf(plugin) + " plug-in is at " + ToUtf8(plugin.path);
}

} // namespace

std::vector<std::string> PluginsLeftOut(IZDProfile* profile, const FileSource& source)
{
    const std::vector<ListedPlugin> listed = ListedPlugins(profile, source);
    if (listed.empty())
        return {};
    // Listing them loads every module of the plug-in folder.
    const std::vector<InstalledPlugin> installed = InstalledPlugins();
    std::vector<std::string> lines;
    for (const ListedPlugin& plugin : listed) {
        if (IsLeftOut(plugin, installed))
            lines.push_back("the plug-in " +
                            (plugin.name.empty() ? "entry " + std::to_string(plugin.entry)
                                                 : ToUtf8(plugin.name)) +
                            " of " + plugin.list +
                            " is left out: " + WhyLeftOut(plugin, installed));
    }
    return lines;
}

std::string ListProfiles()
{
    std::string lines;
    for (const auto& [id, profile] : ProfilesById()) {
        char line[256];
        std::snprintf(line, sizeof line, "%s  %-32s  %s\n", IdText(id).c_str(),
                      NameOf(profile).c_str(), VideoEncoderOf(profile).c_str());
        lines += line;
    }
    return lines;
}

ComPtr<IZDProfile> FindProfile(const std::string& nameOrId)
{
    GUID guid = kZDStandardProfile;
    if (!nameOrId.empty())
        guid.Data1 = ParseNumber<std::uint32_t>(nameOrId, 16).value_or(0);
    if (ComPtr<IZDProfile> found = CreateProfile(guid))
        return found;
    std::vector<std::pair<ULONG, ComPtr<IZDProfile>>> found;
    for (const auto& [id, profile] : ProfilesById()) {
        if (av_strcasecmp(NameOf(profile).c_str(), nameOrId.c_str()) == 0)
            found.emplace_back(id, profile);
    }
    if (found.empty())
        throw UsageError{"no profile is called " + nameOrId + "; see --list"};
    if (found.size() == 1)
        return found.front().second;
    std::string choices;
    for (const auto& [id, profile] : found)
        choices += "\n  " + IdText(id) + "  " + VideoEncoderOf(profile);
    throw UsageError{std::to_string(found.size()) + " profiles are called " + nameOrId +
                     "; give one of their IDs:" + choices};
}

std::string NameOf(IZDProfile* profile)
{
    Bstr text;
    Check(profile->GetName(text.Put()), "the profile has no name");
    const std::string name = ToUtf8(text.View());
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

std::string VideoEncoderOf(IZDProfile* profile)
{
    return EncoderOf(profile).name;
}

bool AllowsTwoPasses(IZDProfile* profile)
{
    // The modes are listed from 0, and the two passes are the last of five.
    Variant count = Read(profile, "constraints", "rate_control.supported_mode.count");
    return SUCCEEDED(count.ChangeType(VT_INT)) && count.intVal > kSecondPass;
}

bool HasOwnMuxer(IZDProfile* profile)
{
    CLSID clsid = GUID_NULL;
    const std::wstring named = TextOf(Read(profile, "filtergraph", "muxer.clsid"));
    return SUCCEEDED(CLSIDFromString(named.c_str(), &clsid)) && clsid == CLSID_ZDMP4Muxer;
}

std::vector<FileSource::AudioSubtypes> AudioSubtypesOf(IZDProfile* profile)
{
    const auto subtypes = As<IZDEnumMediaSubtypes>(profile);
    std::vector<FileSource::AudioSubtypes> streams;
    for (ULONG stream = 0, count;
         SUCCEEDED(subtypes->GetMediaSubtypeCount(ZDStreamAudio, stream, &count)); ++stream) {
        FileSource::AudioSubtypes& list = streams.emplace_back(count);
        for (ULONG i = 0; i < count; ++i)
            Check(subtypes->GetMediaSubtype(ZDStreamAudio, stream, i, &list[i]),
                  "cannot tell what audio the profile takes");
    }
    return streams;
}

std::string FitToMachine(IZDProfile* profile)
{
    constexpr char kReason[] = "cannot tell which encoders run here";
    const VideoEncoder named = EncoderOf(profile);
    ComPtr<IZDEnumSystemProperties> properties;
    Check(Create<IZDSystem>(CLSID_ZDSystem)->EnumSystemProperties(properties.Put()), kReason);
    MachineAnswers answers;
    // The software encoders' property comes first, so that a device which the profile lists wins.
    for (ZDSystemProperty property; properties->Next(1, &property, nullptr) == S_OK;) {
        const HRESULT applied =
            As<IZDCompatibleFilters>(profile)->ApplySystemProperties(1, &property);
        const SystemProperty owned(property);
        Check(applied, kReason);
        answers[owned.key] = owned.value;
    }
    const VideoEncoder chosen = EncoderOf(profile);
    if (chosen.clsid == named.clsid)
        return {};
    return std::string(named.name) + " cannot run here (" + WhatItLacks(profile, named, answers) +
           "), so the profile uses " + chosen.name;
}

std::string Apply(IZDProfile* profile, const Setting& setting)
{
    const Contents contents = ContentsOf(profile, setting.object);
    if (contents.keys.empty())
        throw UsageError{"the profile has no object " + InWords(setting.object) + "; the closest " +
                         Closest(setting.object, contents.objects)};
    std::string warning;
    if (!Has(contents.keys, setting.key) && !IsListEntry(contents.keys, setting.key))
        warning = InWords(setting.object) + " had no key " + setting.key +
                  ", so it is added; the " + "closest " + Closest(setting.key, contents.keys);
    const std::optional<Variant> value =
        ParseValue(setting.value, Read(profile, setting.object, setting.key).vt);
    if (!value)
        throw UsageError{setting.key + " cannot be " + setting.value};
    try {
        Write(profile, setting.object, setting.key, *value);
    } catch (const Failure& failure) {
        // What the profile keeps for itself, as its constraints, no command may set.
        if (failure.hr != E_ACCESSDENIED)
            throw;
        throw UsageError{failure.reason};
    }
    return warning;
}

std::vector<std::string> EntriesPastTheirCount(IZDProfile* profile,
                                               std::span<const Setting> settings)
{
    std::vector<std::string> lines;
    std::set<std::pair<std::string, std::string>> said;
    for (const Setting& setting : settings) {
        if (!said.emplace(setting.object, setting.key).second)
            continue;
        // The entry is in the object now, and has to be known as one by the rest of it.
        std::vector<std::string> keys = ContentsOf(profile, setting.object).keys;
        std::erase(keys, setting.key);
        const std::optional<std::string> countKey = CountKeyOf(keys, setting.key);
        if (!countKey || !IsListEntry(keys, setting.key))
            continue;
        const auto number = ParseNumber<std::uint64_t>(
            std::string_view(setting.key).substr(setting.key.rfind('.') + 1));
        Variant count = Read(profile, setting.object, *countKey);
        if (!number || FAILED(count.ChangeType(VT_UI4)) || *number < count.ulVal)
            continue;
        const std::string object = setting.object + ":";
        lines.push_back(object + setting.key + " takes no effect, as " + object + *countKey +
                        " is " + std::to_string(count.ulVal) + ": set it to " +
                        std::to_string(*number + 1) + " or more");
    }
    return lines;
}

// The least file size that the calculator plans for, found by trying sizes on copies of the
// profile; 0 when it plans for none below a terabyte.
LONGLONG SmallestSize(IZDProfile* profile, const ZDSource& source, LONGLONG tried)
{
    constexpr LONGLONG kLargestTried = LONGLONG{1} << 40;
    const auto fits = [&](LONGLONG bytes) {
        ComPtr<IZDProfile> copy;
        ZDTarget wishes{}, result{};
        return SUCCEEDED(profile->Clone(copy.Put())) &&
               As<IZDProfileCalculator>(copy)->OptimizeBitrateWithSource(&source, &wishes, bytes,
                                                                         &result, TRUE) == S_OK;
    };
    LONGLONG low = std::max<LONGLONG>(tried, 1), high = low;
    while (!fits(high)) {
        if (high >= kLargestTried)
            return 0;
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const LONGLONG middle = low + (high - low) / 2;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

bool IsWellBelow(LONGLONG size, LONGLONG aim)
{
    return size < aim - aim * 3 / 100;
}

SizePlan FitToSize(IZDProfile* profile, const FileSource& source, LONGLONG bytes)
{
    const ZDSource described = Describe(profile, source);
    // The input's own want, which another input would not have.
    if (described.videoCount == 0 || source.Duration() == 0)
        throw Failure("a target size needs video of a known length", E_FAIL);
    const auto calculator = As<IZDProfileCalculator>(profile);
    ZDTarget wishes{}, result{};
    const HRESULT hr =
        calculator->OptimizeBitrateWithSource(&described, &wishes, bytes, &result, TRUE);
    if (hr == S_FALSE || hr == E_FAIL) {
        const std::string cannot = "the profile cannot make a file of that size; ";
        // A larger target mends the command; where none would, the input is at fault.
        if (const LONGLONG smallest = SmallestSize(profile, described, bytes))
            throw UsageError{cannot + "the smallest that it can plan for is " +
                             std::to_string(smallest) + " bytes"};
        throw Failure(cannot + "it fits this input to no size at all", E_FAIL);
    }
    Check(hr, "the profile cannot make a file of that size");

    LONGLONG planned = 0, unused = 0;
    Check(calculator->GetEstimatedSizes(&unused, &unused, &unused, &planned),
          "cannot estimate the size");
    for (ULONG i = 0; i < result.videoCount; ++i)
        planned +=
            LONGLONG{result.video[i].bitrate} * described.video[i].duration / kBitTimePerByte;
    for (ULONG i = 0; i < result.audioCount; ++i)
        planned +=
            LONGLONG{result.audio[i].bitrate} * described.audio[i].duration / kBitTimePerByte;
    if (!IsWellBelow(planned, bytes))
        return {planned, {}};
    return {planned, "a file of " + std::to_string(planned) + " bytes is planned, as " +
                         WhatHoldsTheVideo(profile, result.video[0].bitrate)};
}

SizePlan RefitToFirstPass(IZDProfile* profile, const FileSource& source, LONGLONG bytes,
                          LONGLONG besideVideo)
{
    constexpr char kReason[] = "cannot plan the second pass";
    LONGLONG video = 0, audio = 0, subpicture = 0, overhead = 0;
    Check(As<IZDProfileCalculator>(profile)->GetEstimatedSizes(&video, &audio, &subpicture,
                                                               &overhead),
          kReason);
    const LONGLONG plannedBeside = audio + subpicture;
    // In double, as a share of many gigabytes in bits and 100-ns units overflows 64 bits.
    const auto rateFor = [&](LONGLONG videoBytes) {
        return std::llround(double(std::max<LONGLONG>(videoBytes, 0)) * kBitTimePerByte /
                            double(source.Duration()));
    };
    const auto videoView = As<IZDProfileVideo>(profile);
    ULONG first = 0;
    Check(videoView->GetBitrate(&first, kMainVideo), kReason);
    // The second pass lands near its bit rate, not on it, as the first plan allowed for.
    const LONGLONG budget = bytes - bytes / kRateControlShare;
    // A plan whose share for the video was above the profile's highest bit rate holds it where
    // the profile's rules put it; any other takes the whole share.
    const ULONG bound = VideoBitrateBound(profile, "video.bitrate.max");
    const LONGLONG most = bound != 0 ? bound : std::numeric_limits<ULONG>::max();
    const LONGLONG cap = rateFor(budget - overhead - plannedBeside) > most ? first : most;
    const auto share = static_cast<ULONG>(std::min(rateFor(budget - overhead - besideVideo), cap));
    Check(videoView->SetBitrate(share, kMainVideo, TRUE), kReason);
    ULONG second = 0;
    Check(videoView->GetBitrate(&second, kMainVideo), kReason);

    const LONGLONG file =
        overhead + besideVideo + LONGLONG{second} * source.Duration() / kBitTimePerByte;
    if (besideVideo == plannedBeside || !IsWellBelow(file, bytes))
        return {file, {}};
    return {file, "the first pass coded all but the video into " + std::to_string(besideVideo) +
                      " bytes, not the " + std::to_string(plannedBeside) +
                      " planned, so a file of " + std::to_string(file) + " bytes is planned, as " +
                      WhatHoldsTheVideo(profile, second)};
}

void PrepareForBuilder(IZDProfile* profile, const FileSource& source)
{
    unsigned track = 0;
    for (const FilePin* pin : source.Streams()) {
        const std::string number = std::to_string(track++);
        Write(profile, kMuxerObject, "mpeg4mux.track.language." + number,
              Variant(FromUtf8(pin->Language())));
        Write(profile, kMuxerObject, "mpeg4mux.track.description." + number,
              Variant(FromUtf8(pin->Title())));
    }
    Write(profile, kMuxerObject, "mpeg4mux.track.count", Variant(track));

    // Where nothing can be derived, the profile's own values serve.
    const ZDSource described = Describe(profile, source);
    ZDTarget result{};
    As<IZDProfileCalculator>(profile)->OptimizeWithSource(&described, &result, TRUE);
}

Variant ValueOf(IZDProfile* profile, const std::string& object, const std::string& key)
{
    return Read(profile, object, key);
}

} // namespace zelto::host
