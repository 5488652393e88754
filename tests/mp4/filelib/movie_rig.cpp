/*
 * Builds movies as byte vectors and brings movies into a form that tests can compare. Atoms are
 * put together from words, characters and hex digits, while whole clips come from ffmpeg by way of
 * a temporary folder. The sample tables of the library and the packets listed by ffprobe both
 * become SampleRow lists with times and delays relative to the first sample, so the two can be
 * compared directly. OpenMovie ties an open file to the memory behind it and turns a failing
 * status into an exception, whereas OpenStatus returns the status for tests that expect a refusal.
 */
#include "tests/mp4/filelib/movie_rig.h"

#include <sstream>

namespace zelto::filelib {
namespace {

void Require(Status status)
{
    if (status != Status::Ok)
        throw std::runtime_error("status " + std::to_string(static_cast<int>(status)));
}

// Reads a big-endian word. With fewer than four bytes left, at() throws instead of reading outside
// the vector.
uint32_t WordAt(const ByteVector& bytes, size_t position)
{
    return bytes.at(position) << 24 | bytes.at(position + 1) << 16 | bytes.at(position + 2) << 8 |
           bytes.at(position + 3);
}

} // namespace

ByteVector operator+(ByteVector left, const ByteVector& right)
{
    std::ranges::copy(right, std::back_inserter(left));
    return left;
}

// Digits are paired only after the blanks are gone, so blanks may group them freely: "0005 00 12"
// gives the four bytes 00 05 00 12.
ByteVector Hex(std::string_view digits)
{
    std::string packed{digits};
    std::erase(packed, ' ');
    ByteVector bytes;
    for (size_t i = 0; i < packed.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(packed.substr(i, 2), nullptr, 16)));
    return bytes;
}

// No terminating zero is added, so an expected value that has one must spell it out.
ByteVector Chars(std::string_view text)
{
    return {text.begin(), text.end()};
}

ByteVector Words(std::initializer_list<uint32_t> words)
{
    ByteVector bytes;
    for (const uint32_t word : words) {
        for (const int shift : {24, 16, 8, 0})
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

// The size field counts itself and the type, 8 bytes in all: a payload of 12 bytes gives a size of
// 20. This holds only for a type of exactly four characters.
ByteVector Box(std::string_view type, const ByteVector& payload)
{
    return Words({static_cast<uint32_t>(payload.size() + 8)}) + Chars(type) + payload;
}

size_t Find(const ByteVector& bytes, const ByteVector& pattern)
{
    const auto found = std::ranges::search(bytes, pattern);
    if (found.empty())
        throw std::runtime_error("not found: " + testing::PrintToString(pattern));
    return found.begin() - bytes.begin();
}

bool Contains(const ByteVector& bytes, const ByteVector& pattern)
{
    return !std::ranges::search(bytes, pattern).empty();
}

void Overwrite(ByteVector& bytes, size_t position, const ByteVector& patch)
{
    for (const uint8_t byte : patch)
        bytes.at(position++) = byte;
}

ByteVector PayloadOf(const ByteVector& bytes, std::string_view type)
{
    // The type stands after the four bytes of the size, so a match at 40 means an atom that starts
    // at 36 and a payload that starts at 44. The search knows no structure and takes the first
    // place where the four characters occur. For atoms with version and flags, these are part of
    // the payload.
    const size_t start = Find(bytes, Chars(type)) - 4;
    return {bytes.begin() + start + 8, bytes.begin() + start + WordAt(bytes, start)};
}

std::string TopLevelAtoms(const ByteVector& bytes)
{
    std::string types;
    // The loop ends only when the sizes add up to the exact length of the file; a size that leads
    // past the end makes WordAt throw. Taking at least 1 keeps a size of zero from looping
    // forever.
    for (size_t at = 0; at != bytes.size(); at += std::max(WordAt(bytes, at), 1u)) {
        const FourCC type{WordAt(bytes, at + 4)};
        types += std::string(at ? " " : "") + type[0] + type[1] + type[2] + type[3];
    }
    return types;
}

ByteVector Clip(std::string_view extension, std::string_view options)
{
    test::Command command;
    std::istringstream words{
        "ffmpeg -v error -f lavfi -i testsrc=s=176x144:r=25:d=1,format=yuv420p "
        "-f lavfi -i sine=r=48000:d=1 -threads 1 " +
        std::string{options}};
    // Words are split at blanks and quotes mean nothing, so no option value can contain a blank.
    // The output file has to come last, because ffmpeg applies output options to the file that
    // follows them.
    for (std::string word; words >> word;)
        command.emplace_back(word);
    const test::TempFolder folder;
    const auto file = folder / ("clip." + std::string{extension});
    command.emplace_back(file);
    test::ToolOutput(command);
    return test::ReadBytes(file);
}

test::ProbeReport ProbeBytes(const ByteVector& bytes, const test::Command& options)
{
    const test::TempFolder folder;
    test::WriteBytes(folder / "movie", bytes);
    return test::Probe(folder / "movie", options);
}

std::string DecodeErrorsOf(const ByteVector& bytes)
{
    const test::TempFolder folder;
    test::WriteBytes(folder / "movie", bytes);
    return test::DecodeErrors(folder / "movie");
}

std::ostream& operator<<(std::ostream& out, const SampleRow& row)
{
    return out << row.size << " bytes at " << row.offset << ", time " << row.time << '+'
               << row.delay << (row.sync ? ", sync" : "");
}

std::vector<SampleRow> RowsOf(const Track& track)
{
    const SampleTables& tables = track.tables;
    const RunTable noOffsets;
    RunCursor durations{tables.durations};
    RunCursor offsets{tables.compositionOffsets ? *tables.compositionOffsets : noOffsets};
    // Reads from a copy, so that offsets itself still stands at the first sample when the loop
    // begins.
    const int64_t firstDelay = RunCursor{offsets}.Next();
    std::vector<SampleRow> rows;
    int64_t time = 0;
    tables.ForEachChunk([&](const Chunk& chunk) {
        // Only the start of each chunk is stored. A chunk at 1000 with samples of 10, 20 and 30
        // bytes puts them at 1000, 1010 and 1030.
        uint64_t offset = tables.chunkOffsets[chunk.index];
        for (uint32_t i = 0; i < chunk.samples; ++i) {
            const auto index = static_cast<uint32_t>(rows.size());
            // The sync table holds ascending sample numbers that count from 1, hence index + 1. A
            // track without the table has only sync samples.
            const bool sync =
                !tables.syncSamples || std::ranges::binary_search(*tables.syncSamples, index + 1);
            rows.push_back(
                {offset, tables.sizes.At(index), time, offsets.Next() - firstDelay, sync});
            offset += rows.back().size;
            time += durations.Next();
        }
        return true;
    });
    return rows;
}

std::vector<SampleRow> RowsOf(const std::vector<test::ProbeSection>& packets)
{
    // A packet without a presentation time counts as having no delay.
    const auto delay = [](const test::ProbeSection& packet) {
        return packet["pts"] == "N/A" || packet["pts"].empty()
                   ? 0
                   : packet.Int("pts") - packet.Int("dts");
    };
    std::vector<SampleRow> rows;
    for (const test::ProbeSection& packet : packets) {
        // Times are taken from the first packet, because ffprobe may start below zero: decoding
        // times of -1024 and 0 become 0 and 1024. With no packets the loop never runs, so
        // packets[0] is not touched.
        rows.push_back({static_cast<uint64_t>(packet.Int("pos")),
                        static_cast<uint32_t>(packet.Int("size")),
                        packet.Int("dts") - packets[0].Int("dts"),
                        delay(packet) - delay(packets[0]), packet["flags"].starts_with('K')});
    }
    return rows;
}

// The open file calls back into m_memory. That member is declared before m_file and therefore
// destroyed after it, so the closing callbacks still find it alive.
OpenMovie::OpenMovie(ByteVector bytes, OpenMode mode, const ZM4F_OpenParams& params)
    : m_memory{std::move(bytes)}
{
    Require(m_memory.Open(m_file, mode, params));
}

uint32_t OpenMovie::Add(const ZM4F_TrackDesc& desc)
{
    const uint32_t id = ZM4F_AddTrack(Get(), &desc);
    // An id of 0 is the only sign of failure here, so BadArgument stands in for whatever the
    // reason was.
    Require(id != 0 ? Status::Ok : Status::BadArgument);
    return id;
}

void OpenMovie::Write(uint32_t track, const ZM4F_Sample& sample, int times)
{
    for (int i = 0; i < times; ++i)
        Require(ZM4F_WriteSample(Get(), track, &sample));
}

ByteVector OpenMovie::Close()
{
    // The pointer is released first, so the deleter cannot close the file a second time, even when
    // Require throws. Afterwards Get() returns null and the movie can't be used for further calls.
    Require(ZM4F_Close(m_file.release()));
    return m_memory.bytes;
}

ZM4F_OpenParams MovieParams(uint32_t options, uint32_t reserveSize)
{
    // Static, so that the brands outlive this call even if the returned parameters merely refer to
    // them.
    static constexpr FourCC kBrands[] = {"mp42", "isom"};
    return {.majorBrand = "mp42",
            .compatibleBrands = kBrands,
            .movieTimescale = 90000,
            .options = options,
            .reserveSize = reserveSize};
}

OpenMovie NewMovie(uint32_t options, uint32_t reserveSize)
{
    // The object is built directly in the caller's variable. A move would leave the callbacks with
    // the address of the old m_memory.
    return OpenMovie{{}, OpenMode::Create, MovieParams(options, reserveSize)};
}

Status OpenStatus(ByteVector bytes, OpenMode mode, const ZM4F_OpenParams& params)
{
    // Works on a copy, so that the bytes passed in remain for the comparison after a failed open.
    MemoryFile memory{bytes};
    FilePtr file;
    const Status status = memory.Open(file, mode, params);
    if (status != Status::Ok) {
        EXPECT_EQ(memory.openHandles, 0);
        EXPECT_TRUE(memory.bytes == bytes) << "a failed open wrote to the file";
    }
    return status;
}

ZM4F_TrackDesc VideoDesc(CodecDesc codec)
{
    return {.codec = std::move(codec), .width = 176, .height = 144, .timescale = 25000};
}

ZM4F_TrackDesc SoundDesc(CodecDesc codec, uint32_t rate)
{
    // With the rate as timescale, a duration counts sampling instants: 48000 is one second at the
    // default rate.
    return {.codec = std::move(codec), .samplingRate = rate, .channels = 1, .timescale = rate};
}

// The data points into a static buffer of 65536 bytes, so it outlives the call, and size must not
// exceed that.
ZM4F_Sample Sample(size_t size, uint32_t duration, uint32_t compositionOffset, bool sync)
{
    // Read as the header of an AMR frame, these bytes announce 32 bytes.
    static const ByteVector bytes(1 << 16, 0x3C);
    return {{bytes.data(), size}, 0, duration, compositionOffset, sync};
}

// The bytes must be the file that the track was read from, since the rows hold positions in it.
void CopySamples(const ByteVector& bytes, const Track& from, OpenMovie& to, uint32_t track,
                 int64_t initialOffset)
{
    const auto& offsets = from.tables.compositionOffsets;
    // RowsOf takes the first delay off every row, and it is added again when writing. Offsets of
    // 1024 and 4096 become delays of 0 and 3072, and are written as 1024 and 4096.
    const int64_t firstDelay = offsets ? offsets->runs.front().value : 0;
    RunCursor durations{from.tables.durations};
    for (const SampleRow& row : RowsOf(from)) {
        to.Write(track,
                 {ByteSpan{bytes}.subspan(row.offset, row.size), initialOffset, durations.Next(),
                  static_cast<uint32_t>(row.delay + firstDelay), row.sync});
    }
}

} // namespace zelto::filelib
