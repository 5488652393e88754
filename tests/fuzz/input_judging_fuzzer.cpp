// Judges any bytes as an input file of zelto-encode, from its header to its verdict: the file is
// opened as the file source opens it, at the header's depth and then probed, with a second reader
// where the header times every packet; every packet of every stream is read, one stream again by
// a reader of its own; and the reader is asked whether the file is whole, what a cut took, which
// streams it cut off, and which end in zeros. A failure must say why, with a code that fails.
// Beside the sanitizers, the verdict must hold together: a file that a cut is named in, or that has
// streams cut off, is cut short.

#include "host/failure.h"
#include "host/reader.h"
#include "platform/text.h"
#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" {
#include <libavutil/mem.h>
}

using namespace zelto::host;

namespace {

constexpr std::size_t kMostAllocated = 256 << 20;

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "the verdict does not hold together: %s\n", what);
        std::abort();
    }
}

// Reads to the end of the file, as a stream's pin does, and asks whether that came early, and
// whether bytes that could not be read were passed over.
void ReadToTheEnd(Reader& reader, int stream)
{
    const Av<AVPacket> packet = Own(av_packet_alloc());
    while (reader.Read(stream, *packet)) {
    }
    static_cast<void>(reader.EndedEarly());
    static_cast<void>(reader.PassedOver());
}

// What the header tells before anything is read.
void CheckStatement(const Reader& reader)
{
    bool cutOff = false;
    for (const AVStream* stream : reader.Streams()) {
        cutOff |= reader.CutOff(*stream);
        static_cast<void>(reader.ZerosOf(stream->index));
    }
    Require(!cutOff || reader.IsShorterThanStated(), "a stream is cut off from a whole file");
    Require(reader.WhatIsCut().empty() || reader.IsShorterThanStated(),
            "a cut is named in a whole file");
    Require(reader.Duration() >= 0, "the duration is negative");
}

// The stream that a reader of its own reads, as the file source gives each further stream one:
// the first that is not cut off, other than the first one read.
std::optional<int> FurtherStream(const Reader& reader, int first)
{
    for (const AVStream* stream : reader.Streams()) {
        if (stream->index != first && !reader.CutOff(*stream))
            return stream->index;
    }
    return {};
}

void Judge(const std::string& path)
{
    auto header = std::make_unique<Reader>(path, Reader::Depth::Header);
    // A movie's main video is read from its header alone while the other reader probes.
    std::unique_ptr<Reader> early;
    if (header->HeaderTimesAll() && header->MainVideo())
        early = std::make_unique<Reader>(path, Reader::Depth::Header);
    header->Probe();
    CheckStatement(*header);

    const AVStream* main = header->MainVideo();
    const int first = main ? main->index : 0;
    const std::optional<int> further = FurtherStream(*header, first);
    std::unique_ptr<Reader> other;
    if (early) {
        early->TakeTimesOf(*header);
        other = std::move(header);
        header = std::move(early);
    } else if (further) {
        other = std::make_unique<Reader>(path);
    }
    ReadToTheEnd(*header, first);
    if (other && further) {
        other->ReadOnly(*further);
        ReadToTheEnd(*other, *further);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // FFmpeg's reader of movies asks for up to 2 GiB at once for a table that a forged header of a
    // few kilobytes states, as ffprobe does; the judging is what is fuzzed here, so FFmpeg fails
    // such a request instead, as it would where the memory is not there.
    [[maybe_unused]] static const bool bounded = (av_max_alloc(kMostAllocated), true);
    static const zelto::test::TempFolder folder;
    const std::filesystem::path file = folder / "input";
    zelto::test::WriteBytes(file, {data, size});
    try {
        Judge(zelto::ToUtf8(zelto::FromPath(file)));
    } catch (const Failure& failure) {
        Require(FAILED(failure.hr) && !failure.reason.empty(),
                "a failure says nothing, or has a code of success");
    }
    return 0;
}
