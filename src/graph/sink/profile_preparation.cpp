/*
 * Tells a profile three things about the coming run: whether the muxer keeps its streams in step,
 * what each track is called, and which source the calculator starts from. The automatic sync
 * choice searches the host's graph upstream, while the other two read the sink's pins in track
 * order. A source taken from the pins is lent to the calculator for one calculation and then
 * cleared. Failures leave partly as exceptions and partly as result codes, so callers need a guard
 * around these functions.
 */
#include "graph/sink/profile_preparation.h"

#include "baseclasses/pin_lookup.h"
#include "baseclasses/scope_guard.h"
#include "baseclasses/task_memory.h"
#include "core/filter_roles.h"
#include "core/params.h"

#include <zelto/profile_views.h>

#include <algorithm>

namespace zelto {
namespace {

// Splitters of what follows feed all their streams from one thread. A muxer that held back one
// stream until another has caught up would wait for ever.
ZELTO_GUID(kSingleThreadedSource, 10000001, BA81, 4F53, B8C3, 5BA0C6643688);

// The array of five is a four-letter literal with its terminator, so a literal of another length
// does not compile.
constexpr GUID Fourcc(const char (&code)[5])
{
    return FourccSubtype(MAKEFOURCC(code[0], code[1], code[2], code[3]));
}

constexpr GUID Mpeg1(DWORD number)
{
    return {number, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}

constexpr GUID Mpeg2(DWORD number)
{
    return {number, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
}

ZELTO_GUID(kAsf, 3DB80F90, 9412, 11D1, ADED, 0000F8754B99);
constexpr GUID kWindowsMedia[] = {
    kAsf,           Fourcc("WMV1"),        Fourcc("WMV2"),        Fourcc("WMV3"),
    Fourcc("WMVP"), FourccSubtype(0x000A), FourccSubtype(0x0161), FourccSubtype(0x0162)};
constexpr GUID kMpeg[] = {
    Mpeg1(0xE436EB80), // packet
    Mpeg1(0xE436EB81), // payload
    Mpeg1(0xE436EB84), // system
    Mpeg1(0xE436EB85), // Video CD
    Mpeg1(0xE436EB86), // video
    Mpeg2(0xE06D8022), // program
    Mpeg2(0xE06D8023), // transport
    Mpeg2(0xE06D8026), // video
};
// Compared with the major type, unlike the entries of kMpeg, which are subtypes; hence it stands
// apart from that list.
constexpr GUID kMpeg2Pes = Mpeg2(0xE06D8020);
// These count only under the interleaved major type, so a DV stream of video alone does not match.
constexpr GUID kDv[] = {Fourcc("dvsd"), Fourcc("dvhd"), Fourcc("dvsl")};
constexpr GUID kInterleaved = Fourcc("iavs");

bool CarriesSingleThreadedType(IPin* pin)
{
    // An output pin without a connection has no type to give and so never speaks against syncing.
    CMediaType type;
    if (pin->ConnectionMediaType(type.Put()) != S_OK)
        return false;
    const auto among = [&](const auto& list) { return std::ranges::count(list, type.subtype) > 0; };
    return among(kWindowsMedia) || among(kMpeg) || type.majortype == kMpeg2Pes ||
           (type.majortype == kInterleaved && among(kDv));
}

bool ShouldSyncStreams(IFilterGraph* hostGraph)
{
    // One matching filter or output pin anywhere in the graph is enough to turn syncing off.
    // Without a graph there is nothing to object, so the answer is true.
    return !hostGraph || std::ranges::none_of(FiltersOf(hostGraph), [](IBaseFilter* filter) {
        CLSID clsid;
        return (SUCCEEDED(filter->GetClassID(&clsid)) && clsid == kSingleThreadedSource) ||
               std::ranges::any_of(PinsOf(filter, PINDIR_OUTPUT), CarriesSingleThreadedType);
    });
}

LONGLONG TimeToCome(IPin* upstream)
{
    const auto seeking = Query<IMediaSeeking>(upstream);
    LONGLONG duration, current, stop;
    if (!seeking || FAILED(seeking->GetDuration(&duration)) ||
        FAILED(seeking->GetPositions(&current, &stop)))
        return 0;
    // With a duration of 60, a position of 10 and a stop at 60, 50 is left; a stop at 100 from
    // position 0 is capped to 60. An upstream that cannot seek counts as 0.
    return std::min(duration, stop - current);
}

HRESULT SetSourceFromPins(IZDProfile* profile, SinkPins pins)
{
    ComPtr<IZDProfileCalculator2> calculator;
    RETURN_IF_FAILED(Query(profile, calculator));
    std::vector<CMediaType> types(pins.size()); // they own the records' format blocks
    // Sized up front, because the list holds pointers to these elements and growth would move
    // them.
    std::vector<DSSourceInfo> records(pins.size());
    std::vector<DSSourceInfo*> list;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        RETURN_IF_FAILED(pins[i]->ConnectionMediaType(types[i].Put()));
        records[i] = {types[i], TimeToCome(pins[i]->GetConnected())};
        list.push_back(&records[i]);
    }
    return list.empty() ? S_OK : calculator->SetSource(list.data(), static_cast<LONG>(list.size()));
}

} // namespace

void WriteSyncMode(IZDProfile* profile, int mode, IFilterGraph* hostGraph)
{
    // A mode that is neither automatic nor on counts as off. The host's graph is searched for the
    // automatic mode alone.
    const bool sync = mode == ZDSyncAutomatic ? ShouldSyncStreams(hostGraph) : mode == ZDSyncOn;
    if (const ComPtr<IZDParamSet> set = ParamSetOf(profile))
        SetParamInt(set, sync, "sync",
                    GetParamAnsi(set, MakeName(kMuxerRole, "name"), kFilterGraphObject));
}

void WriteTrackInfo(IZDProfile* profile, SinkPins pins)
{
    const ComPtr<IZDParamSet> set = ParamSetOf(profile);
    if (!set)
        return;
    const ScopedUnlock unlock(Query<IZDLockObject>(profile));
    for (int track = 0; CZeltoDigitalInputPin * pin : pins) {
        Bstr language, description;
        ThrowHError(pin->GetLanguage(language.Put(), description.Put()));
        SetParamString(set, language.View(), MakeIndexedName("mpeg4mux.track.language", track),
                       kMp4MuxerObject);
        SetParamString(set, description.View(),
                       MakeIndexedName("mpeg4mux.track.description", track), kMp4MuxerObject);
        ++track;
    }
    // Two pins write tracks 0 and 1 and a count of 2. Entries that a longer earlier run left at
    // higher indexes are not removed, so the count is what bounds them.
    SetParamUI4(set, static_cast<ULONG>(pins.size()), "mpeg4mux.track.count", kMp4MuxerObject);
}

HRESULT PrepareCalculatorSource(IZDProfile* profile, SinkPins pins)
{
    ComPtr<IZDProfileCalculator> calculator;
    RETURN_IF_FAILED(Query(profile, calculator));
    ZDTarget result{};
    // S_FALSE means that no source is stored. Any other answer goes straight to the calculation,
    // and the pins are not consulted.
    if (TaskMemory<ZDSource> stored; calculator->GetSource(stored.Put()) != S_FALSE)
        return calculator->Optimize(&result, TRUE);

    // Set up before the pins' source is stored, so it also clears up after a failure, and it runs
    // once Optimize has returned. A source left behind would pass for the host's at the next call,
    // and changed connections would go unnoticed.
    const ScopeGuard forget([&] {
        const ZDSource none{};
        calculator->SetSource(&none);
    });
    RETURN_IF_FAILED(SetSourceFromPins(profile, pins));
    return calculator->Optimize(&result, TRUE);
}

} // namespace zelto
