/*
 * Applies settings to the adapters that configure filters and compares the calls each makes,
 * written as one string, with the expected ones. Check runs a table of cases, each with a fresh
 * AdapterRig, which creates the adapter by its class id and puts a Recorder behind it as the
 * filter. The string fixes the order of calls as well as their arguments. A case may also name one
 * method that fails, which shows whether the adapter stops there or carries on.
 */
#include "core/object_table.h"
#include "core/param_set.h"
#include "core/two_pass_file.h"
#include "tests/graph/settings_text.h"
#include "tests/support/files.h"

#include <zelto/classes.h>
#include <zelto/foreign/filters.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

// Defines an override that logs itself under its own name. The parentheses around the parameters
// keep their commas within one macro argument, and __VA_OPT__ drops the comma where there is
// nothing to log: RECORD(SetSync, (BOOL v), v) returns Note("SetSync", v), while RECORD(Commit,
// ()) returns Note("Commit").
#define RECORD(method, parameters, ...)                                                            \
    STDMETHODIMP method parameters override                                                        \
    {                                                                                              \
        return Note(#method __VA_OPT__(, ) __VA_ARGS__);                                           \
    }

// Every filter that an adapter knows, in one. It writes down its calls.
class Recorder
    : public ComObject<IResizer, IResizerCommit, IColorConverter, IFrameRateConverter,
                       IDeinterlacer, ISoundProcessor, ISoundResampler, ISoundMixer, ISoundStages,
                       IAudioEncoder, IAudioEncoderOutput, IFlvMuxer, IZeAviMux, IZeAviInterleaving,
                       IConfigAviMux, IConfigInterleaving> {
public:
    using ComObject::ComObject;

    // One override answers for each interface that declares the same signature, so the log tells
    // the method but not the interface it was called through. SetMethod and SetEnabled, for
    // example, serve both the frame rate and the deinterlacer cases.
    RECORD(SetOutput, (DWORD w, DWORD h, DWORD x, DWORD y, int m, int p), w, h, x, y, m, p)
    RECORD(Commit, ())
    RECORD(Reset, ())
    RECORD(SetYV12Only, (BOOL v), v)
    RECORD(SetFrameTime, (REFERENCE_TIME v), v)
    RECORD(SetMethod, (int v), v)
    RECORD(SetEnabled, (BOOL v), v)
    RECORD(SetFlags, (DWORD mask, DWORD flags), mask, flags)
    RECORD(SetHighQuality, (BOOL v), v)
    RECORD(SetGain, (float v), v)
    RECORD(SetSamplingRate, (DWORD v), v)
    RECORD(SetSampleFormat, (SoundSampleFormat v), int(v))
    RECORD(SetResamplingQuality, (int v), v)
    RECORD(SetChannelMask, (int zero, DWORD v), zero, v)
    RECORD(SetUpmixMode, (int zero, int v), zero, v)
    RECORD(SetDownmixMode, (int zero, int v), zero, v)
    RECORD(EnableFirstStage, (BOOL v), v)
    RECORD(EnableSecondStage, (BOOL v), v)
    RECORD(EnableThirdStage, (BOOL v), v)
    RECORD(SetCodec, (AudioCodec v), int(v))
    RECORD(SetBitRate, (DWORD v), v)
    RECORD(SetTransport, (int v), v)
    RECORD(SetRateMode, (AudioRateMode v), int(v))
    RECORD(SetQuality, (float v), v)
    RECORD(SetPass, (AudioPass v), int(v))
    RECORD(SetTwoPassFile, (LPCWSTR v), ToUtf8(v))
    RECORD(SetSampleFormatting, (int v), v)
    RECORD(SetEndOfStreamFormatting, (int v), v)
    RECORD(SetUnitSize, (DWORD v), v)
    RECORD(SetSync, (BOOL v), v)
    RECORD(SetIndexKind, (int v), v)
    RECORD(SetTimingMode, (int v), v)
    RECORD(SetInterleaving, (int v), v)
    RECORD(SetInterleavingPeriod, (DWORD v), v)
    RECORD(SetMasterStream, (LONG))
    RECORD(GetMasterStream, (LONG*))
    RECORD(SetOutputCompatibilityIndex, (BOOL v), v)
    RECORD(GetOutputCompatibilityIndex, (BOOL*))
    RECORD(put_Mode, (InterleavingMode v), int(v))
    RECORD(get_Mode, (InterleavingMode*))
    RECORD(put_Interleaving, (const REFERENCE_TIME* a, const REFERENCE_TIME* b), *a, *b)
    RECORD(get_Interleaving, (REFERENCE_TIME*, REFERENCE_TIME*))

    std::string calls;
    std::string failing; // the method that gives E_ABORT

private:
    // Logs the call before choosing the result, so a call that fails is still part of the expected
    // string. The first exchange yields an empty separator and later ones a comma: SetFlags with 3
    // and 2 becomes "SetFlags(3,2)".
    HRESULT Note(const char* method, const auto&... arguments)
    {
        std::ostringstream text;
        // Without arguments the fold below expands to nothing and leaves this unused.
        [[maybe_unused]] const char* separator = "";
        ((text << std::exchange(separator, ",") << arguments), ...);
        calls += (calls.empty() ? "" : " ") + std::string(method) + "(" + text.str() + ")";
        return method == failing ? E_ABORT : S_OK;
    }
};

// An adapter with a recorder behind it and a set of parameters to apply. The filter pointer holds
// no reference of its own, so it must not be used once something else has been wrapped.
struct AdapterRig {
    explicit AdapterRig(REFCLSID clsid)
    {
        Require(CreateOwnObject(clsid, adapter));
        // The adapter is the recorder's outer unknown, as COM aggregation asks: the recorder's
        // ordinary interfaces pass queries and reference counts on to the adapter. The
        // non-delegating unknown is the one that reaches the recorder itself, so that is what gets
        // wrapped.
        filter = new Recorder(adapter);
        Wrap(filter->NonDelegatingUnknown());
    }
    void Wrap(IUnknown* inner) { Require(Query<IZDParamSetProxy>(adapter)->SetFilter(inner)); }
    HRESULT Apply(const char* group)
    {
        return Query<IZDObjectParamSet>(adapter)->SetParamSet(set, group);
    }

    ComPtr<IZDParamSet> set = NewParamSet();
    ComPtr<IUnknown> adapter;
    Recorder* filter;
};

// With only settings and calls given, a case expects S_OK and lets every method succeed.
struct Case {
    std::string settings;
    std::string calls;
    HRESULT result = S_OK;
    std::string failing;
};

// The group passed here is the one for keys written without a prefix. With a null group the
// adapter is left to its own choice, so the settings name a group where one is needed, as in
// "resizer:".
void Check(REFCLSID adapter, const char* group, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + " failing " + c.failing);
        AdapterRig rig(adapter);
        WriteSettings(rig.set, c.settings, group ? group : "");
        rig.filter->failing = c.failing;
        EXPECT_HR(rig.Apply(group), c.result);
        EXPECT_EQ(rig.filter->calls, c.calls);
    }
}

// Three refusals, each with its own code: no set, a filter without the wanted interface, and no
// filter at all.
TEST(Adapters, RefuseAMissingSetAMissingFilterAndAFilterOfAnotherKind)
{
    for (const CLSID& clsid :
         {CLSID_ZDResizerProxy, CLSID_ZDColorspaceProxy, CLSID_ZDFrameRateProxy,
          CLSID_ZDDeinterlaceProxy, CLSID_ZDAudioEncProxy, CLSID_ZDSoundProcProxy,
          CLSID_ZDFlvMuxerProxy, CLSID_ZDAviMuxProxy, CLSID_ZDZeAviMuxProxy}) {
        SCOPED_TRACE(clsid.Data1);
        AdapterRig rig(clsid);
        // Usable sizes and a usable aspect, as the resizer gives S_FALSE for a pixel aspect with a
        // zero in it, which would hide the refusals tested here.
        WriteSettings(rig.set, "g:video.size.width=2 video.size.height=2 video.par.width=1 "
                               "video.par.height=1");
        EXPECT_HR(Query<IZDObjectParamSet>(rig.adapter)->SetParamSet(nullptr, "g"), E_POINTER);
        // A bare CUnknown takes the recorder's place and offers none of the filter interfaces.
        rig.Wrap((new CUnknown(rig.adapter))->NonDelegatingUnknown());
        EXPECT_HR(rig.Apply("g"), E_NOINTERFACE);
        rig.Wrap(nullptr);
        EXPECT_HR(rig.Apply("g"), E_FAIL);
    }
    // These adapters cannot do without a group name, and the sound processor reports its absence
    // with another code than the rest.
    Check(CLSID_ZDAudioEncProxy, nullptr, {{"", "", E_FAIL}});
    Check(CLSID_ZDSoundProcProxy, nullptr, {{"", "", E_POINTER}});
    Check(CLSID_ZDAviMuxProxy, nullptr, {{"", "", E_FAIL}});
    Check(CLSID_ZDZeAviMuxProxy, nullptr, {{"", "", E_FAIL}});
}

TEST(Adapters, TheResizerGetsTheNominalAspectOfStandardPictures)
{
    const auto size = [](int width, int height, int x, int y) {
        return Format("resizer:video.size.width=%d video.size.height=%d video.par.width=%d "
                      "video.par.height=%d",
                      width, height, x, y);
    };
    // 720x576 with pixels of 24:22 is exactly 15:11, yet 4:3 is expected, and 540x480 with 160:99
    // is 20:11, yet 16:9 is expected. Square pixels keep the exact 5:4. A failing Commit is passed
    // over, but a failing SetOutput ends the work with its code.
    Check(CLSID_ZDResizerProxy, nullptr,
          {{size(720, 576, 24, 22), "SetOutput(720,576,4,3,0,0) Commit()"},
           {size(540, 480, 160, 99), "SetOutput(540,480,16,9,0,0) Commit()", S_OK, "Commit"},
           {size(720, 576, 1, 1) + " video.resizer.method=2 video.resizer.placement=1",
            "SetOutput(720,576,5,4,2,1) Commit()"},
           {size(704, 576, 12, 11), "SetOutput(704,576,4,3,0,0)", E_ABORT, "SetOutput"},
           {size(720, 576, 1, 0), "", S_FALSE}});
}

TEST(Adapters, PictureConvertersAreSetUpInOrderUntilAValueIsWrong)
{
    // A missing type asks for YV12 only. The type is checked before Reset, so a wrong one leaves
    // the filter untouched.
    Check(CLSID_ZDColorspaceProxy, nullptr,
          {{"", "Reset() SetYV12Only(1)", S_OK, "Reset"},
           {"colorspace:video.colorspace.type=0", "Reset()"},
           {"colorspace:video.colorspace.type=2", "", E_FAIL}});

    const std::string ntsc = "frame_rate:video.time.increment=1001 video.time.resolution=30000";
    // 1001/30000 of a second is 333666.67 units of 100 ns, cut down to 333666. The method is
    // checked only after the frame time has been set, and SetEnabled comes last, so a wrong method
    // never enables the converter.
    Check(CLSID_ZDFrameRateProxy, nullptr,
          {{ntsc, "SetFrameTime(333666) SetMethod(1) SetEnabled(1)"},
           {ntsc, "SetFrameTime(333666) SetMethod(1)", E_ABORT, "SetMethod"},
           {ntsc + " video.framerate.method=3", "SetFrameTime(333666)", E_FAIL},
           {ntsc + " video.time.resolution=0", "", S_FALSE}});

    const std::string on = "deinterlacer:video.deinterlace=1";
    // When switched off, nothing but SetEnabled is called. The default mask 4294967295 has all 32
    // bits set. A wrong method is noticed only at its turn, after the three earlier calls have
    // been made.
    Check(CLSID_ZDDeinterlaceProxy, nullptr,
          {{"", "SetEnabled(0)"},
           {on, "SetEnabled(1) SetFlags(4294967295,5) SetHighQuality(1) SetMethod(4)", S_OK,
            "SetFlags"},
           {on + " video.deinterlacer.mask=3 video.deinterlacer.flags=2 "
                 "video.deinterlacer.highquality=0 video.deinterlacer.method=5",
            "SetEnabled(1) SetFlags(3,2) SetHighQuality(0)", E_FAIL}});
}

TEST(Adapters, TheSoundProcessorIsTouchedOnlyWhenAllSettingsAreValid)
{
    // The stages are enabled from the third to the first, after everything else has been set.
    const std::string stages = " EnableThirdStage(1) EnableSecondStage(1) EnableFirstStage(1)";
    const std::string resample = " soundproc.resample.enabled=1 soundproc.samplingrate=";
    const std::string remix = " soundproc.remix.enabled=1 soundproc.channels=";
    const std::string requantize = " soundproc.requantize.enabled=1 soundproc.bitdepth=";
    // The mask is logged in decimal, so 0x3F appears as 63 and 0x63F as 1599.
    const auto mixed = [&](int mask, int down) {
        return Format("SetChannelMask(0,%d) SetUpmixMode(0,501) SetDownmixMode(0,%d) SetGain(1)%s",
                      mask, down, stages);
    };
    // Each E_FAIL case expects no calls, even where only the last value is wrong: a good rate of
    // 48000 with a factor of 701 sets nothing. The factor is a percentage, so 700 gives a gain of
    // 7. Rates from 6000 to 192000 pass, both ends included, and a rate without its enabling
    // switch is ignored. The channels value is a choice and not a count: 6 gives the mask 0x3,
    // which is two speakers.
    Check(
        CLSID_ZDSoundProcProxy, "aacenc.0",
        {{"soundproc.samplingrate=1 soundproc.ampfactor=700", "SetGain(7)" + stages},
         {resample + "192000 soundproc.highquality=1" + requantize + "32 soundproc.float=1",
          "SetSamplingRate(192000) SetResamplingQuality(3) SetSampleFormat(6) SetGain(1)" + stages},
         {resample + "6000" + requantize + "8",
          "SetSamplingRate(6000) SetResamplingQuality(0) SetSampleFormat(2)", E_ABORT,
          "SetSampleFormat"},
         {remix + "1 soundproc.downmixmode=103", mixed(0x4, 103)},
         {remix + "4", mixed(0x3F, 501)},
         {remix + "5", mixed(0x63F, 501)},
         {remix + "6 soundproc.downmixmode=509", mixed(0x3, 509)},
         {remix + "2 soundproc.downmixmode=103", "", E_FAIL},
         {remix + "4 soundproc.downmixmode=509", "", E_FAIL},
         {resample + "5999", "", E_FAIL},
         {resample + "192001", "", E_FAIL},
         {resample + "48000" + requantize + "20", "", E_FAIL},
         {requantize + "24 soundproc.float=1", "", E_FAIL},
         {resample + "48000 soundproc.ampfactor=701", "", E_FAIL}});
}

// A group prefix holds for the keys after it, so the trailing space lets a case append more keys
// to enc.1. The codec stands in another group, under the stream number that ends the encoder's
// group name.
std::string AudioSettings(const char* codec, const char* mode, int rateControl)
{
    return Format(":rate_control=%d filtergraph:audio.stream.codec.1=%s "
                  "audio.stream.codec.mode.1=%s enc.1:audio.bitrate=96000 audio.quality=0.5 ",
                  rateControl, codec, mode);
}

TEST(Adapters, TheAudioEncoderGetsTheCodecOfItsStreamAndTheRateControl)
{
    const auto calls = [](int codec, int mode, int pass, const std::string& rest) {
        return Format("SetCodec(%d) SetTransport(0) SetBitRate(96000) SetQuality(0.5) "
                      "SetRateMode(%d) SetPass(%d) %s",
                      codec, mode, pass, rest);
    };
    const std::string output = "SetEndOfStreamFormatting(0) SetSampleFormatting(0)";
    const std::string aac = "SetTwoPassFile() " + output;
    // Rate control reaches AAC as a mode and a pass: 0 gives mode 1, 1 gives mode 2, and 4 gives
    // mode 1 with pass 2. MP3 gets mode 0 and pass 0 even with 3. Pass 2 without a statistics file
    // fails after SetTwoPassFile, before the formatting calls. In the mp2 case the later bit rate
    // of 0 replaces 96000 and ends the work with S_FALSE.
    Check(
        CLSID_ZDAudioEncProxy, "enc.1",
        {{AudioSettings("aac", "he", 0), calls(1, 1, 0, aac)},
         {AudioSettings("aac", "lc", 1), calls(2, 2, 0, aac), S_OK, "SetBitRate"},
         {AudioSettings("aac", "ps", 2), calls(3, 0, 0, aac)},
         {AudioSettings("aac", "lc", -1), calls(2, 1, 0, aac)},
         {AudioSettings("aac", "lc", 4), calls(2, 1, 2, "SetTwoPassFile()"), E_FAIL},
         {AudioSettings("mp3", "x", 3), calls(9, 0, 0, output)},
         {AudioSettings("amr", "wb", 0) +
              "audio.eosformatting=1 audio.sampleformatting=2 audio.unitsize=3",
          calls(6, 0, 0, "SetEndOfStreamFormatting(1) SetSampleFormatting(2) SetUnitSize(3)")},
         {AudioSettings("mp2", "", 0) + "audio.bitrate=0", "SetCodec(8) SetTransport(0)", S_FALSE},
         {AudioSettings("amr", "nb", 0), "SetCodec(5)", E_ABORT, "SetCodec"},
         {AudioSettings("aac", "main", 0), "", E_FAIL}});
}

TEST(Adapters, AUsersFileNamedLikeAPlaceholderIsNoStatisticsFile)
{
    const TempFolder folder;
    // The current folder belongs to the whole process. It is changed so that the relative name
    // "aac" finds the file written below, and put back before the temporary folder goes away.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    WriteText("aac", "mine");
    AdapterRig rig(CLSID_ZDAudioEncProxy);
    WriteSettings(rig.set, AudioSettings("aac", "lc", 4) + kTwoPassFileKey + "=aac");
    EXPECT_HR(rig.Apply("enc.1"), E_FAIL);

    // The set still holds the settings from above, "aac" included, so the first pass has to
    // replace that name with one of its own and store it in the set for the second.
    WriteSettings(rig.set, "rate_control=3");
    EXPECT_OK(rig.Apply("enc.1"));
    const std::wstring made = GetParamString(rig.set, kTwoPassFileKey, "enc.1");
    EXPECT_NE(made, L"aac");
    // The log grows over all calls of Apply on this rig, so only a part of it is compared.
    EXPECT_THAT(rig.filter->calls,
                testing::HasSubstr("SetPass(1) SetTwoPassFile(" + ToUtf8(made) + ")"));

    WriteSettings(rig.set, "rate_control=4");
    EXPECT_OK(rig.Apply("enc.1"));
    // remove() gives true only for a file that was there. The recorder creates none, so this shows
    // that the adapter made it.
    EXPECT_TRUE(std::filesystem::remove(ToPath(made)));
    std::filesystem::current_path(before);
}

TEST(Adapters, MuxersGetTheirOwnNumbersForIndexAndInterleaving)
{
    Check(CLSID_ZDFlvMuxerProxy, nullptr,
          {{"", "SetSync(0)"}, {"sync=1", "SetSync(1)", E_ABORT, "SetSync"}});
    // Times are given in milliseconds and passed on in units of 100 ns: 1000 becomes 10000000 and
    // 5 becomes 50000. The interleaving is left alone when no setting asks for it.
    Check(
        CLSID_ZDAviMuxProxy, "avi",
        {{"", "SetOutputCompatibilityIndex(0) put_Mode(0)"},
         {"oldindex=1 interleaving.mode=2 interleaving.frequency=1000 interleaving.audiopreroll=5",
          "SetOutputCompatibilityIndex(1) put_Mode(2) put_Interleaving(10000000,50000)"},
         {"interleaving.frequency=1", "SetOutputCompatibilityIndex(0) put_Mode(0)", E_ABORT,
          "put_Mode"}});
    // The numbers are translated, not passed through: oldindex 0, 1 and 2 become the kinds 1, 2
    // and 0, and the interleaving modes 1 and 2 both become 2, while 4 becomes 3. A wrong index is
    // refused before any call, a wrong mode only after SetIndexKind.
    Check(CLSID_ZDZeAviMuxProxy, "avi",
          {{"", "SetIndexKind(1) SetInterleaving(0) SetTimingMode(1)", S_OK, "SetIndexKind"},
           {"oldindex=1 interleaving.mode=4 interleaving.frequency=1000",
            "SetIndexKind(2) SetInterleaving(3) SetTimingMode(1) SetInterleavingPeriod(1000)"},
           {"oldindex=2 interleaving.mode=1 interleaving.audiopreroll=1",
            "SetIndexKind(0) SetInterleaving(2) SetTimingMode(3)", S_FALSE},
           {"interleaving.mode=2 interleaving.frequency=9 interleaving.audiopreroll=1",
            "SetIndexKind(1) SetInterleaving(2) SetTimingMode(1) SetInterleavingPeriod(9)", E_ABORT,
            "SetInterleavingPeriod"},
           {"oldindex=3", "", E_INVALIDARG},
           {"interleaving.mode=3", "SetIndexKind(1)", E_INVALIDARG}});
}

} // namespace
} // namespace zelto::test
