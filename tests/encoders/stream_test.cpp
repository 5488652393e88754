// The encoders in a graph: connections, output types, samples and failures.

#include "baseclasses/allocator.h"
#include "core/encoder_filter.h"
#include "core/settings.h"
#include "core/two_pass_file.h"
#include "core/video_format.h"
#include "encoders/statistics_file.h"
#include "platform/module.h"
#include "tests/encoders/encoder_rig.h"
#include "tests/support/private_registry.h"
#include "tests/support/probe.h"

#include <zelto/encoder_statistics.h>
#include <zelto/factory.h>
#include <zelto/foreign/media_subtypes.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

// Asks the output pin while it is still free, so the encoder must not have a sink yet.
std::vector<CMediaType> OutputTypes(IBaseFilter* encoder)
{
    std::vector<CMediaType> types;
    Require(GetMediaTypes(FreePin(encoder, PINDIR_OUTPUT), types));
    return types;
}

// Returns the result of the connection instead of requiring success, since most callers expect a
// refusal. The graph lasts only for this call.
HRESULT ConnectInput(IBaseFilter* encoder, const Stream& stream)
{
    GraphRig rig;
    rig.Add(encoder);
    return rig.Connect(rig.Add<TestSource>(stream), encoder);
}

// The original function is copied into the capture before it is replaced, so the new one can call
// it. `change` runs whenever a packet is made, and so sees what its own captures hold at that
// moment.
Stream Changed(Stream stream, std::function<void(int index, Packet&)> change)
{
    stream.packet = [=, plain = stream.packet](int index, const CMediaType& type) {
        Packet packet = plain(index, type);
        change(index, packet);
        return packet;
    };
    return stream;
}

ComPtr<IMediaSample> SampleOfSize(LONG size)
{
    const auto allocator = MakeObject<CMemAllocator>();
    Require(RequireBuffers(allocator, {.cBuffers = 1, .cbBuffer = size, .cbAlign = 1}));
    Require(allocator->Commit());
    ComPtr<IMediaSample> sample;
    Require(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0));
    // A buffer can be had only from a committed allocator. Decommitting while the sample is out
    // does not take its memory away, which is released once the sample comes back.
    Require(allocator->Decommit());
    return sample;
}

TEST(EncoderInput, WhatDoesNotFitIsRefused)
{
    // The last two crops keep the full 64 by 48 and are merely shifted by 2, so it is their
    // position that has to be noticed and not their size.
    const std::pair<const char*, Stream> unfit[] = {
        {"I420", Pictures({.subtypes = {kSubtypeI420}})},
        {"no frame time", Pictures({.frameTime = 0})},
        {"too wide", Cropped(Pictures(), {0, 0, 66, 48})},
        {"too low", Cropped(Pictures(), {0, 2, 64, 50})},
        {"left of the bitmap", Cropped(Pictures(), {-2, 0, 62, 48})},
    };
    for (const Codec& codec : {kAvc, kMpeg4, kMjpeg}) {
        // The unchanged picture must connect, or the refusals below would prove nothing.
        EXPECT_OK(ConnectInput(NewFilter(codec.clsid), Pictures()));
        for (const auto& [name, stream] : unfit)
            EXPECT_TRUE(FAILED(ConnectInput(NewFilter(codec.clsid), stream))) << codec.name << name;
    }
    // The kit counts in ticks, and reads chroma for an odd last row.
    for (const Codec& codec : {kAvc, kMpeg4}) {
        // A frame time of 1001 seconds, one of 100 nanoseconds, and a picture with an odd number
        // of rows.
        for (const Stream& stream : {Pictures({.frameTime = 1001 * kUnitsPerSecond}),
                                     Pictures({.frameTime = 1}), Pictures({.height = 47})})
            EXPECT_TRUE(FAILED(ConnectInput(NewFilter(codec.clsid), stream))) << codec.name;
    }
}

TEST(EncoderOutput, TypesDescribeThePicture)
{
    struct Type {
        GUID subtype, format;
        ULONG size;
        DWORD compression;
    };
    constexpr DWORD kCustom = MAKEFOURCC('A', 'B', 'C', 'D');
    // The same encoder as MPEG-4, with a code of its own that has to show up in both the subtype
    // and the format block.
    const Codec custom{"Custom", kMpeg4.clsid, {{"mpeg4.customfourcc", kCustom}}};
    // The types in the order in which the pin offers them. 88 and 112 are the bare sizes of the
    // two video headers, while the MPEG-2 blocks are longer because a sequence header follows.
    const std::pair<Codec, std::vector<Type>> cases[] = {
        {kAvc, {{kSubtypeAVC1, FORMAT_MPEG2Video, 1160, MAKEFOURCC('a', 'v', 'c', '1')}}},
        {kMpeg4,
         {{kSubtypeMP4V, FORMAT_MPEG2Video, 648, MAKEFOURCC('m', 'p', '4', 'v')},
          {kSubtypeMP4V, FORMAT_VideoInfo, 88, MAKEFOURCC('M', 'P', '4', 'V')}}},
        {custom,
         {{FourccSubtype(kCustom), FORMAT_MPEG2Video, 648, kCustom},
          {FourccSubtype(kCustom), FORMAT_VideoInfo, 88, kCustom}}},
        {kH263, {{kSubtypeH263, FORMAT_VideoInfo, 88, MAKEFOURCC('h', '2', '6', '3')}}},
        {kSorenson, {{kSubtypeFLV1, FORMAT_VideoInfo, 88, MAKEFOURCC('f', 'l', 'v', '1')}}},
        {kMjpeg, {{MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 112, MAKEFOURCC('q', 't', ' ', ' ')}}},
    };
    // The bitmap is wider than the crop, so a type that described the bitmap would say 160 and not
    // 128.
    const Stream stream =
        Cropped(Pictures({.width = 160, .height = 96, .frameTime = 333'667}), {0, 0, 128, 96});
    for (const auto& [codec, expected] : cases) {
        SCOPED_TRACE(codec.name);
        EncoderRig rig(codec, stream);
        std::vector<CMediaType> types = OutputTypes(rig.encoder);
        ASSERT_EQ(types.size(), expected.size());
        for (std::size_t i = 0; i < types.size(); ++i) {
            CMediaType& type = types[i];
            EXPECT_TRUE(type.subtype == expected[i].subtype);
            EXPECT_TRUE(type.formattype == expected[i].format);
            EXPECT_EQ(type.cbFormat, expected[i].size);
            if (type.formattype == FORMAT_MPEG2Video)
                type.formattype = FORMAT_VideoInfo2; // which is how its block starts
            const CVideoInfoHeader2 format(&type);
            EXPECT_EQ(format.bmiHeader.biCompression, expected[i].compression);
            EXPECT_EQ(format.bmiHeader.biWidth, 128);
            EXPECT_EQ(format.bmiHeader.biHeight, 96);
            // 128 by 96 with square pixels is 4 to 3.
            EXPECT_EQ(format.dwPictAspectRatioX * 3, format.dwPictAspectRatioY * 4);
            // Allows for a frame time that is rounded by one unit of 100 nanoseconds on its way
            // through the encoder.
            EXPECT_NEAR(format.AvgTimePerFrame, 333'667, 1);
        }
    }
}

TEST(EncoderOutput, NewSettingsReconnectItAndUnfitOnesAreRefused)
{
    EncoderRig rig(kAvc);
    const auto sink = rig.AddSink();
    // Reads the type from the sink's pin on each call, so it shows whether the connection was
    // really made anew. The low byte is the profile: 77 is Main and 100 is High.
    const auto profile = [&] {
        return FormatAs<MPEG2VIDEOINFO>(sink->Pin().CurrentMediaType(), FORMAT_MPEG2Video)
                   ->dwProfile &
               0xFF;
    };
    EXPECT_EQ(profile(), 77u);
    ASSERT_OK(Apply(rig.encoder, Settings({{"avc.features.EightEightTransform", 1}})));
    EXPECT_EQ(profile(), 100u);
    // After the refusal the graph must still run, with the settings it had before.
    EXPECT_HR(Apply(rig.encoder, Settings({{"video.bitrate", -1}})), E_INVALIDARG);
    EXPECT_OK(rig.RunToCompletion());

    // H.263 has no pictures of this size.
    EncoderRig mpeg4(kMpeg4);
    EXPECT_HR(Apply(mpeg4.encoder, Settings(kH263.keys)), E_FAIL);
    // Two types are the MPEG-4 pair. H.263 would offer one, so the refused keys left nothing
    // behind.
    EXPECT_EQ(OutputTypes(mpeg4.encoder).size(), 2u);
}

TEST(EncoderRun, EachRunCountsAfreshFromItsFirstPicture)
{
    for (const Codec& codec : {kAvc, kMpeg4, kMjpeg}) {
        SCOPED_TRACE(codec.name);
        // Captured by reference and changed between the runs, so that one connected graph sees two
        // different starting times.
        REFERENCE_TIME origin = 0;
        EncoderRig rig(codec, Changed(Pictures(), [&](int, Packet& packet) {
                           *packet.start += origin;
                           *packet.stop += origin;
                       }));
        const auto sink = rig.AddSink();
        // The second is too late for a plain product with the tick rate.
        for (const REFERENCE_TIME start : {10 * kUnitsPerSecond, 2'000'000'000 * kUnitsPerSecond}) {
            origin = start;
            const std::size_t before = sink->Packets().size();
            ASSERT_OK(rig.RunToCompletion());
            std::vector<Packet> packets = sink->Packets();
            // The sink keeps the packets of both runs, so those of the earlier one are taken off
            // first.
            packets.erase(packets.begin(), packets.begin() + before);
            ASSERT_EQ(packets.size(), 10u);
            EXPECT_TRUE(packets[0].sync);
            // Has to be looked at before the sort, while the packets are in the order of coding.
            // In JPEG each picture stands alone, so there the second is a sync point too.
            EXPECT_EQ(packets[1].sync, codec.clsid == kMjpeg.clsid);
            // Reordered pictures leave the encoder out of display order, and the times can be
            // checked in sequence only after sorting.
            std::ranges::sort(packets, {}, &Packet::start);
            for (int i = 0; const Packet& packet : packets) {
                EXPECT_EQ(packet.start, origin + i * kFrameTime);
                // The increment makes this the start of the next picture, so the times must follow
                // each other without a gap.
                EXPECT_EQ(packet.stop, origin + ++i * kFrameTime);
            }
            IZDEncoderStatistics::Statistics statistics;
            ASSERT_OK(Query<IZDEncoderStatistics>(rig.encoder)->GetStatistics(&statistics));
            // The second run reports 10 and not 20.
            EXPECT_EQ(statistics.frames, 10u);
        }
    }
}

TEST(EncoderRun, StopsInMidStreamAndTakesNoSettingsUntilThen)
{
    // Which code a running encoder answers with depends on the encoder.
    const std::pair<Codec, HRESULT> cases[] = {
        {kAvc, VFW_E_WRONG_STATE}, {kMpeg4, VFW_E_NOT_STOPPED}, {kMjpeg, VFW_E_WRONG_STATE}};
    for (const auto& [codec, refusal] : cases) {
        SCOPED_TRACE(codec.name);
        EncoderRig rig(codec, Pictures({.count = kEndless}));
        // The sink holds on to a sample and the source never ends, so the encoder is certain to be
        // in mid-stream for the calls below.
        const auto sink = rig.AddSink({.holdAfter = 3});
        ASSERT_OK(rig.Run());
        ASSERT_TRUE(WaitUntil([&] { return sink->IsHolding(); }));
        const auto set = Settings({{"mpeg4.customfourcc", 1}}, kFirstPass);
        EXPECT_HR(Apply(rig.encoder, set), refusal);
        // A refused set must come back untouched, without the name of a two-pass file written into
        // it.
        EXPECT_EQ(GetParamString(set, kTwoPassFileKey, kGroup), L"");
        // The state is checked before the pointer: when stopped, the encoders answer null with
        // E_POINTER.
        EXPECT_HR(Query<IZDConfigureEncoder>(rig.encoder)->SetConfiguration(nullptr),
                  VFW_E_NOT_STOPPED);
        ASSERT_OK(rig.Stop());

        const CMediaType before = sink->Pin().CurrentMediaType();
        ASSERT_OK(Apply(rig.encoder, Settings(codec.keys)));
        // Settings that describe the same output must not alter the type of the connection.
        EXPECT_TRUE(sink->Pin().CurrentMediaType() == before);
    }
}

// An H.264 byte stream of the type's parameter sets and of the units, each with its 4-byte length.
Bytes ByteStream(const CMediaType& type, const std::vector<Packet>& units)
{
    Bytes stream;
    // Replaces each length by a start code: 00 00 00 05 and five bytes become 00 00 00 01 and the
    // same five. A remainder too short to hold a length and some data is left out.
    const auto append = [&](std::span<const BYTE> rest, size_t lengthSize) {
        while (rest.size() > lengthSize) {
            size_t length = 0;
            for (size_t i = 0; i < lengthSize; ++i)
                length = length << 8 | rest[i];
            // A length that promises more than there is gets cut to what is left, so the span
            // never reaches past the end.
            const auto unit = rest.subspan(lengthSize, std::min(length, rest.size() - lengthSize));
            stream.insert(stream.end(), {0, 0, 0, 1});
            stream.insert(stream.end(), unit.begin(), unit.end());
            rest = rest.subspan(lengthSize + unit.size());
        }
    };
    const auto& info = *reinterpret_cast<const MPEG2VIDEOINFO*>(type.pbFormat);
    // The parameter sets come first, since a decoder needs them for the pictures. Their lengths
    // have 2 bytes, those in the samples 4.
    append({reinterpret_cast<const BYTE*>(info.dwSequenceHeader), info.cbSequenceHeader}, 2);
    for (const Packet& unit : units)
        append(unit.data, 4);
    return stream;
}

TEST(EncoderRun, AnAvcStreamGoesOnDecodablyAfterAFlushThatDroppedUnits)
{
    EncoderRig rig(kAvc, Pictures({.count = kEndless}));
    const auto sink = rig.AddSink({.holdAfter = 5});
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return sink->IsHolding(); }));
    // The units behind the held one are dropped, and those of the pictures that the kit holds.
    LONGLONG start = 0;
    // The seek makes the graph flush while the sink still holds its fifth sample.
    ASSERT_OK(Query<IMediaSeeking>(sink)->SetPositions(&start, AM_SEEKING_AbsolutePositioning,
                                                       nullptr, AM_SEEKING_NoPositioning));
    // Waits for many more units than came before the flush, so that there is enough for the
    // decoder to stumble over.
    ASSERT_TRUE(WaitUntil([&] { return sink->Packets().size() > 40; }));
    ASSERT_OK(rig.Stop());

    const std::vector<std::string> calls = sink->Calls();
    const std::vector<Packet> packets = sink->Packets();
    const auto flush = std::ranges::find(calls, "begin flush");
    ASSERT_NE(flush, calls.end());
    // Each sample is one call and one packet, so the number of calls before the flush is also the
    // index of the first packet after it.
    const auto before = std::count(calls.begin(), flush, "sample");
    ASSERT_EQ(before, 5);
    const auto after = packets.begin() + before;
    ASSERT_NE(after, packets.end());
    // Pictures after the flush must not refer to ones that were dropped, so the stream has to
    // resume with a sync point.
    EXPECT_TRUE(after->sync);
    const auto byStart = [](const Packet& a, const Packet& b) { return a.start < b.start; };
    // Packets are in coding order, so the earliest start after the flush is compared with the
    // latest before it, and not simply the two neighbours.
    EXPECT_GT(std::min_element(after, packets.end(), byStart)->start,
              std::max_element(packets.begin(), after, byStart)->start);

    const TempFolder folder;
    WriteBytes(folder / "flushed.h264", ByteStream(sink->Pin().CurrentMediaType(), packets));
    // The file joins the units from both sides of the flush, and the decoder must not complain
    // about the seam.
    EXPECT_EQ(DecodeErrors(folder / "flushed.h264"), "");
}

TEST(EncoderFailure, AShortSampleAbortsTheGraph)
{
    for (const Codec& codec : {kAvc, kMpeg4, kMjpeg}) {
        EncoderRig rig(codec, Changed(Pictures(), [](int index, Packet& packet) {
                           // The fifth picture loses its last byte, so the stream has already
                           // started well when the error comes.
                           if (index == 4)
                               packet.data.pop_back();
                       }));
        rig.AddSink();
        EXPECT_HR(rig.RunToCompletion(), VFW_E_BUFFER_UNDERFLOW) << codec.name;
    }
}

// No graph has buffers this small, so the test makes the streaming calls itself.
TEST(EncoderFailure, AUnitLargerThanItsBufferIsAnErrorAndIsNotCut)
{
    const Packet first = Pictures().AllPackets().at(0);
    const auto picture = SampleOfSize(static_cast<LONG>(first.data.size()));
    Require(WritePacket(first, picture));
    const std::pair<Codec, HRESULT> cases[] = {
        {kAvc, E_FAIL}, {kMpeg4, VFW_E_BUFFER_OVERFLOW}, {kMjpeg, VFW_E_BUFFER_OVERFLOW}};
    for (const auto& [codec, expected] : cases) {
        SCOPED_TRACE(codec.name);
        EncoderRig rig(codec);
        rig.AddSink();
        // Goes past the pins to the encoder's own streaming calls. They need this order: start,
        // add a picture, flush so that none is held back, then fetch the unit.
        auto& encoder = dynamic_cast<CZeltoBaseEncoder&>(*rig.encoder);
        ASSERT_OK(encoder.OnStart());
        ASSERT_TRUE(SUCCEEDED(encoder.Add(picture, false)));
        ASSERT_TRUE(SUCCEEDED(encoder.Flush()));
        // 64 bytes are too few for the coded picture.
        EXPECT_HR(encoder.Get(SampleOfSize(64)), expected);
        if (codec.clsid == kMjpeg.clsid) {
            // The unit that did not fit is given up and not kept for a second try, even with a
            // megabyte to put it in.
            EXPECT_EQ(encoder.Get(SampleOfSize(1 << 20)), CZeltoBaseEncoder::kNoUnit)
                << "the picture's sample may be gone by now";
        }
        // Stopping has to work after a failed fetch as well.
        EXPECT_OK(encoder.OnStop());
    }
}

TEST(EncoderFailure, AFrameThatMjpegCannotCodeAbortsTheGraph)
{
    // JPEG has 16 bits for the width.
    EncoderRig rig(kMjpeg, Pictures({.count = 1, .width = 65'536, .height = 2}));
    rig.AddSink();
    // The width is one more than 16 bits can hold. The failure comes with the run, when the frame
    // is coded.
    EXPECT_HR(rig.RunToCompletion(), E_FAIL);
}

TEST(EncoderFailure, StatisticsThatCannotBeWrittenOrReadAbortTheGraph)
{
    const TempFolder folder;
    for (const Codec& codec : {kAvc, kMpeg4}) {
        for (const int pass : {kFirstPass, kSecondPass}) {
            const fs::path file = folder / Format("%s%d", codec.name, pass);
            // For the second pass this is a file that exists but holds nothing usable.
            WriteText(file, "no statistics");
            const auto set = Settings(codec.keys, pass);
            Require(SetParamString(set, FromPath(file), kTwoPassFileKey, kGroup));
            EncoderRig rig(codec, Pictures(), set);
            rig.AddSink();
            if (pass == kFirstPass) {
                fs::remove(file);
                // A directory in the file's place cannot be opened for writing. It is put there
                // only after the rig has been built with its settings.
                fs::create_directory(file);
            }
            // Starting succeeds in both passes, and the failure reaches the host as an event from
            // the running graph.
            ASSERT_OK(rig.Run());
            const auto event = rig.WaitForEnd();
            ASSERT_TRUE(event);
            EXPECT_EQ(event->code, EC_ERRORABORT) << file;
            EXPECT_HR(event->result, E_FAIL);
        }
    }
}

TEST(EncoderFailure, AFullDiskFailsTheWriteOfStatistics)
{
    StatisticsFile file;
    file.SetName(L"/dev/full");
    // /dev/full can be opened like any file but refuses data as a full disk would. Even four bytes
    // must fail in the write itself, and not wait in a buffer until the file is closed.
    ASSERT_TRUE(file.Open(StatisticsFile::Access::Write));
    EXPECT_EQ(file.Write("text", 4), StatisticsFile::kFailed);
}

TEST(EncoderFailure, WithoutTheCompanionTheKitsEncodersRefuseToConnectAndLogWhy)
{
    const PrivateRegistry registry;
    const TempFolder folder;
    const fs::path log = folder / "debug.log", name = ToPath(ModuleFileName(L"ZeltoDigital"));
    // The log is configured before the module's copy is loaded, in a registry of the test's own.
    for (const wchar_t* setting : {L"Debug.Enable", L"Debug.Level"})
        Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, setting, L"1"));
    Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, L"Debug.Path", FromPath(log)));
    // Only the module goes into the new folder, so its companion is not beside it.
    fs::copy_file(ThisModulePath().parent_path() / name, folder / name);
    // Declared after the folder, so the module is unloaded before the folder goes. The objects
    // below live only within the loop and are released before either.
    const Library module(folder / name);
    ZDCreateObjectFunction create;
    ASSERT_TRUE(module.Bind(create, "CreateObject"));

    for (const Codec& codec : {kAvc, kMpeg4, kMjpeg}) {
        ComPtr<IUnknown> object;
        ASSERT_OK(create(codec.clsid, object.Put()));
        // Motion JPEG does without the kit and must still connect.
        EXPECT_EQ(SUCCEEDED(ConnectInput(Query<IBaseFilter>(object), Pictures())),
                  codec.clsid == kMjpeg.clsid)
            << codec.name;
    }
    using testing::HasSubstr;
    // The log has to name the missing companion, so that a user can tell why the connection was
    // refused.
    EXPECT_THAT(ReadText(log),
                AllOf(HasSubstr("The encoder kit is missing"), HasSubstr("ZeltoCompanion"),
                      HasSubstr("id: 5,"), HasSubstr("id: 2,")));
}

} // namespace
} // namespace zelto::test
