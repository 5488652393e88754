/*
 * Writes the settings that the built-in profiles start from and runs the steps that build a
 * profile. Apply wraps the caller's set in a ProfileWriter and calls the virtual steps: those for
 * the whole profile once, then the defaults once per video and audio stream. What is written here
 * is the lowest layer, which derived classes write over. The calculation rules and the stage
 * defaults are tables, so a new rule or stage is a new row. The stage objects carry the same names
 * that the filter chains refer to.
 */
#include "profiles/hard_coded_base.h"

#include "baseclasses/result.h"
#include "core/params.h"
#include "profiles/filter_chains.h"

#include <dshow.h>
#include <zelto/classes.h>

namespace zelto::profiles {
namespace {

// Stands for the modes 0 to 4.
constexpr ULONG kRateControlModeCount = 5;
constexpr char kFileWriterObject[] = "filewriter";
constexpr char kChaptersObject[] = "chapters";
constexpr char kCalculatorObject[] = "calculator";

/// A value that the profile model can derive, and the values that it would derive it from.
struct CalculationRule {
    const char* value;
    std::initializer_list<const char*> dependencies;
};

// The rules refer to each other, as "video.resolution" and "video.par" do, so the table gives no
// order of evaluation. An empty list marks a value with nothing to derive it from.
constexpr CalculationRule kCalculationRules[] = {
    {"video.resolution", {"video.framerate", "video.bitrate", "video.par"}},
    {"video.par", {"video.resolution", "video.dar"}},
    {"video.dar", {}},
    {"video.framerate", {}},
    {"video.bitrate", {"video.resolution", "video.framerate"}},
    {"audio.bitrate", {"audio.mode", "audio.samplerate", "audio.channels"}},
    {"audio.channels", {"audio.mode", "audio.bitrate"}},
    {"audio.mode", {"audio.channels", "audio.bitrate"}},
    {"audio.samplerate", {"audio.channels", "audio.bitrate", "audio.mode"}},
};

// For "video.par" this writes "video.par.calc.type" as 0, "video.par.calc.dependency.count" as 2,
// and the items ".0" and ".1" with "video.resolution" and "video.dar". A rule without dependencies
// still gets its type and a count of 0.
void WriteCalculationRule(ProfileWriter& out, const CalculationRule& rule)
{
    constexpr INT kKeepTheProfilesValue = 0;
    const std::string list = MakeName(rule.value, "calc.dependency");
    out.Write(kDefaultObject, {Int(MakeName(rule.value, "calc.type"), kKeepTheProfilesValue),
                               UI4(MakeName(list, "count"), rule.dependencies.size())});
    for (ULONG i = 0; const char* dependency : rule.dependencies)
        out.Write(kDefaultObject, {Text(MakeIndexedName(list, i++), dependency)});
}

// Both plug-in lists use the same key names in separate objects; this value tells which kind a
// list is.
enum PluginListType { kVideoPlugins = 1, kAudioPlugins = 2 };

/// What a stage before the encoder starts with, whatever the codec.
struct StageDefaults {
    const char* object;
    PropertyPages pages;
    Settings settings;
};

// Object names must be those that the filter chains use, or a filter would be pointed at an object
// without these defaults. The plug-in list starts empty and the watermark starts disabled, with a
// rectangle 130 wide (140 - 10) and 71 high (81 - 10).
constexpr StageDefaults kVideoStages[] = {
    {kVideoPluginsObject,
     {0xA000002A},
     {UI4("plugingraph.count", 0), Int("plugingraph.type", kVideoPlugins)}},
    {kColorspaceObject, {}, {UI4("video.colorspace.type", 1)}},
    {kDeinterlacerObject,
     {0xA000001A},
     {
         Int("video.deinterlace", 0),
         UI4("video.deinterlacer.flags", 0),
         UI4("video.deinterlacer.mask", 0xFFFFFFFF),
         Int("video.deinterlacer.method", 4),
         Int("video.deinterlacer.highquality", 1),
     }},
    {kResizerObject, {0xA0000019}, {Int("video.resizer.method", 0)}},
    {kFrameRateObject, {0xA0000020}, {}},
    {kMediaTypeObject,
     {},
     {
         Int("video.mediatype.enabled", 1),
         Int("mediatype.interlaced.overwrite.on", 0),
         UI4("mediatype.interlaced.overwrite.flags", 0),
     }},
    {kWatermarkObject,
     {0xA0000017},
     {
         Int("video.watermark.enabled", 0),
         UI4("video.watermark.source", 1),
         Text("video.watermark.file.name", ""),
         UI4("video.watermark.resource.id", 0),
         I4("video.watermark.resource.rect.left", 10),
         I4("video.watermark.resource.rect.top", 10),
         I4("video.watermark.resource.rect.right", 140),
         I4("video.watermark.resource.rect.bottom", 81),
     }},
};

// The audio counterpart has one stage only; the sound processor and encoder take their settings
// from the codec's object.
constexpr StageDefaults kAudioPluginStage{
    kAudioPluginsObject, {}, {UI4("plugingraph.count", 0), Int("plugingraph.type", kAudioPlugins)}};

// Stream 1 of the resizer gets the object "resizer.1", the same name that WriteStreamFilter puts
// in the filter graph. The page list is written even when it is empty.
void WriteStageDefaults(ProfileWriter& out, const StageDefaults& stage, ULONG stream)
{
    const std::string object = MakeIndexedName(stage.object, stream);
    out.WritePropertyPages(object, stage.pages);
    out.Write(object, stage.settings);
}

} // namespace

HRESULT iHardCodedBase::Apply(IZDParamSet* set, StreamCounts streams) const
{
    // Checked before the writer is made, because the writer takes the set by reference.
    if (!set)
        return E_POINTER;
    return Guarded([&] {
        // One writer carries the stream counts to all steps, so the counts in the filter graph and
        // the number of default blocks agree.
        ProfileWriter out(*set, streams);
        WriteGeneralSettings(out);
        WriteConstraints(out);
        WriteMuxerSettings(out);
        WriteFilterGraph(out);
        WriteChapters(out);
        // One video and two audio streams give video defaults for index 0 and audio defaults for 0
        // and 1. A count of 0 skips the loop.
        for (ULONG i = 0; i < streams.video; ++i)
            WriteVideoDefaults(out, i);
        for (ULONG i = 0; i < streams.audio; ++i)
            WriteAudioDefaults(out, i);
        return S_OK;
    });
}

void iHardCodedBase::WriteGeneralSettings(ProfileWriter& out) const
{
    // Placeholder values such as type 0 and compliance 0 make sure the keys exist. A derived class
    // replaces them by writing after this call.
    out.Write(kDefaultObject, {Int("rate_control", 0), Int("zeltodigital.compliant", 0),
                               Int("memorystickvideo.compliant", 0), Int("type", 0),
                               Guid("proppage.clsid", ZeltoGuid(0xA0000007))});
    for (const CalculationRule& rule : kCalculationRules)
        WriteCalculationRule(out, rule);
}

void iHardCodedBase::WriteConstraints(ProfileWriter& out) const
{
    // A derived class that supports fewer modes calls the same function again with a smaller
    // count.
    WriteRateControlModes(out, kRateControlModeCount);
}

void iHardCodedBase::WriteMuxerSettings(ProfileWriter& out) const
{
    out.Write(kMp4MuxerObject, {UI4("mpeg4mux.chapter.num", 0),
                                UI4("mpeg4mux.name.chapter.start", 0), Int("sync", 1)});
    out.WritePropertyPages(kMp4MuxerObject, {0xA0000024, 0xA0000026});
    out.Write(kCalculatorObject, {Int("calculator.automatic", 1)});
    out.WritePropertyPages(kCalculatorObject, {0xA0000029});
    out.WritePropertyPages("rate_control_group", {0xA0000030});
    // Writes an empty list of pages for the file writer.
    out.WritePropertyPages(kFileWriterObject, {});
}

void iHardCodedBase::WriteAudioDefaults(ProfileWriter& out, ULONG stream) const
{
    WriteStageDefaults(out, kAudioPluginStage, stream);
}

void iHardCodedBase::WriteVideoDefaults(ProfileWriter& out, ULONG stream) const
{
    for (const StageDefaults& stage : kVideoStages)
        WriteStageDefaults(out, stage, stream);
}

// Names the filters that exist once per profile; codec classes add the per-stream chains in their
// overrides. The MP4 muxer is the default, and SoftwareMember writes its row's muxer after this
// has run.
void iHardCodedBase::WriteFilterGraph(ProfileWriter& out) const
{
    out.Write(kFilterGraphObject, {UI4("video.stream.count", out.Streams().video),
                                   UI4("audio.stream.count", out.Streams().audio)});
    WriteFilter(out, {kMuxerRole, kMp4MuxerObject, &CLSID_ZDMP4Muxer});
    WriteFilter(out, {kFileWriterRole, kFileWriterObject, &CLSID_FileWriter});
    WriteFilter(out, {"chapters", kChaptersObject, &CLSID_ZDChapters});
    // Has no class id, so only the name key is written, which leads to the calculator's settings
    // object.
    WriteFilter(out, {"calculator", kCalculatorObject});
}

void iHardCodedBase::WriteChapters(ProfileWriter& out) const
{
    out.WritePropertyPages(kChaptersObject, {0xA0000028});
    // The count must match the indexed entries: one chapter, at index 0, starting at time 0.
    out.Write(kChaptersObject,
              {UI4("chapters.count", 1), Text("chapter.text.0", "Start"), I8("chapter.time.0", 0)});
}

void WriteRateControlModes(ProfileWriter& out, ULONG count)
{
    constexpr char kList[] = "rate_control.supported_mode";
    out.Write(kConstraintsObject, {UI4(MakeName(kList, "count"), count)});
    // Item index and mode number are the same, so a count of 3 offers modes 0, 1 and 2. A mode in
    // the middle can't be left out this way.
    for (ULONG mode = 0; mode < count; ++mode)
        out.Write(kConstraintsObject, {Int(MakeIndexedName(kList, mode), mode)});
}

} // namespace zelto::profiles
