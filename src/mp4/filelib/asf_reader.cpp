// Reads the header of an ASF file: its tracks, their formats and durations, but no samples.

#include "mp4/filelib/readers.h"
#include "mp4/filelib/windows_formats.h"

namespace zelto::filelib {
namespace {

struct Guid {
    uint32_t first = 0;
    uint16_t second = 0;
    uint16_t third = 0;
    uint64_t rest = 0; // eight bytes, the first on top

    bool operator==(const Guid&) const = default;
};

constexpr Guid kHeaderObject{0x75B22630, 0x668E, 0x11CF, 0xA6D9'00AA0062CE6C};
constexpr Guid kDataObject{0x75B22636, 0x668E, 0x11CF, 0xA6D9'00AA0062CE6C};
constexpr Guid kFileProperties{0x8CABDCA1, 0xA947, 0x11CF, 0x8EE4'00C00C205365};
constexpr Guid kStreamProperties{0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE6'00C00C205365};
constexpr Guid kHeaderExtension{0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE3'00C00C205365};
constexpr Guid kExtendedStreamProperties{0x14E6A5CB, 0xC672, 0x4332, 0x8399'A96952065B5A};
constexpr Guid kAudioMedia{0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD'00805F5C442B};
constexpr Guid kVideoMedia{0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD'00805F5C442B};
constexpr Guid kBinaryMedia{0x3AFB65E2, 0x47EF, 0x40F2, 0xAC2C'70A90D71D343};
constexpr Guid kBinaryAudioType{0x31178C9D, 0x03E1, 0x4528, 0xB582'3DF9DB22F503};
constexpr Guid kAc3Subtype{0xE06D802C, 0xDB46, 0x11CF, 0xB4D1'00805F6CBBEA};

constexpr uint32_t kGuidSize = 16;
constexpr uint64_t kObjectHeaderSize = 24;
// The 24-byte object header, then the 54 bytes that ReadStreamInfo takes: a 16-byte type, 32 bytes
// skipped, a 2-byte number and 4 more skipped.
constexpr uint64_t kMinStreamPropertiesSize = 78;
constexpr uint32_t kBroadcast = 1;
constexpr uint16_t kStreamNumberMask = 0x7F;
constexpr uint16_t kAc3FormatTag = 0x241;
constexpr uint32_t kTimescale = 1000;

Guid ReadGuid(Reader& reader)
{
    Guid guid;
    FourCC high;
    FourCC low;
    // The first three fields follow the reader's little-endian order, while the two codes keep the
    // order of the bytes. The bytes A6 D9 00 AA 00 62 CE 6C thus give 0xA6D900AA and 0x0062CE6C,
    // which join to the 64-bit value that the constants use.
    reader.Fields(guid.first, guid.second, guid.third, high, low);
    guid.rest = uint64_t{high.value} << 32 | low.value;
    return guid;
}

// The payload of an object, as far as its parent has it.
struct AsfObject : Reader {
    Guid id;
};

// Nothing at the parent's end, or at a size below that of the header, which also fails the parent.
std::optional<AsfObject> AsfReadObjectHeader(Reader& parent)
{
    // A tail too short for a header ends the list quietly: the parent does not fail, so callers
    // take it for a normal end.
    if (parent.Left() < kObjectHeaderSize)
        return std::nullopt;
    const Guid id = ReadGuid(parent);
    const uint64_t size = parent.U64();
    if (size < kObjectHeaderSize) {
        parent.Fail();
        return std::nullopt;
    }
    // The size counts the header, so 100 means a payload of 76 bytes; the check above keeps the
    // subtraction from wrapping. A payload that claims more than the parent has is cut to what is
    // left.
    return AsfObject{parent.Range(std::min(size - kObjectHeaderSize, parent.Left())), id};
}

// From units of 100 ns since 1601.
uint64_t ToSecondsSince1904(uint64_t date)
{
    constexpr uint64_t kSecondsFrom1601To1904 = 9'561'628'800;
    // Taking the larger value first makes an unset date, or one before 1904, come out as 0 instead
    // of wrapping. 95'616'288'010'000'000 units are 9'561'628'801 seconds, which gives 1.
    return std::max(date / 10'000'000, kSecondsFrom1601To1904) - kSecondsFrom1601To1904;
}

struct AsfStreamInfo {
    Guid type;
    uint16_t number = 0;
};

// Leaves the reader at the data of the stream's type.
AsfStreamInfo ReadStreamInfo(Reader& object)
{
    AsfStreamInfo stream{ReadGuid(object)};
    object.Fields(Reserved{kGuidSize + 16}, stream.number, Reserved{4});
    // The number is the low seven bits of a word of flags: 0x8002 is stream 2. It can be 0, which
    // AsfCreateTrack refuses.
    stream.number &= kStreamNumberMask;
    return stream;
}

ByteVector ReadFormatData(Reader& object, uint64_t size)
{
    // The size comes from the file and may exceed the payload, in which case the data is just
    // shorter.
    return object.Copy(std::min(size, object.Left()));
}

Track SoundTrack(Reader& object, uint16_t defaultTag = 0)
{
    WaveFormat format = ReadWaveFormat(object);
    // A tag in the file wins; the default only fills in for a format that names none.
    if (format.tag == 0)
        format.tag = defaultTag;
    Track track = ZM4F_CreateTrack(HandlerType::Sound, kTimescale, "Audio");
    DescribeSound(track, format, ReadFormatData(object, format.extraSize));
    return track;
}

Track VideoTrack(Reader& object)
{
    object.Skip(11); // the encoded size, a byte of flags and the format's size
    const BitmapFormat format = ReadBitmapFormat(object);
    // The format's size includes its fixed part, and only what goes beyond that is codec data.
    // Raising the size to kSize first gives 0 for a smaller one, where the unsigned subtraction
    // would wrap.
    const uint32_t extraSize = std::max(format.size, BitmapFormat::kSize) - BitmapFormat::kSize;
    Track track = ZM4F_CreateTrack(HandlerType::Video, kTimescale, "Video");
    DescribeVideo(track, format, ReadFormatData(object, extraSize));
    return track;
}

// Serves one header: ReadFileProperties leaves the duration, date and bit rate that AsfCreateTrack
// later copies into each track it adds.
class AsfHeaderReader {
public:
    explicit AsfHeaderReader(ZM4F_File& file) : m_movie(file.movie), m_properties(file.asf) {}

    // Each kind of object builds on the one before, wherever they stand.
    Status AsfReadHeader(Reader& header)
    {
        const uint32_t count = header.U32();
        header.Skip(2);
        // The objects are only collected in the loop, because the file may hold them in any order.
        // Tracks take their times from the file properties, and the extension looks up tracks by
        // number, so both have to wait for what they build on.
        std::optional<AsfObject> properties;
        std::optional<AsfObject> extension;
        std::vector<AsfObject> streams;
        std::optional<AsfObject> object;
        // The count is an upper limit: a header that ends before it is reached is accepted. Of the
        // file properties and the extension the first one counts, while all stream objects are
        // kept.
        for (uint32_t i = 0; i < count && (object = AsfReadObjectHeader(header)); ++i) {
            if (object->id == kFileProperties && !properties)
                properties = object;
            else if (object->id == kHeaderExtension && !extension)
                extension = object;
            else if (object->id == kStreamProperties)
                streams.push_back(*object);
        }
        // The loop ends the same way at the end of the header and at an object with an impossible
        // size; only the failure flag tells them apart.
        if (header.Failed())
            return Status::Malformed;

        if (properties)
            ZM4F_RETURN_IF_FAILED(ReadFileProperties(*properties));
        for (AsfObject& stream : streams)
            ZM4F_RETURN_IF_FAILED(ReadStream(stream));
        return extension ? ReadExtension(*extension) : Status::Ok;
    }

private:
    Status ReadFileProperties(Reader& object)
    {
        uint64_t date = 0;
        uint32_t maximumPacketSize = 0;
        object.Fields(Reserved{kGuidSize + 8}, date, Reserved{8}, m_properties.playDuration,
                      Reserved{8}, m_properties.preroll, m_properties.flags,
                      m_properties.packetSize, maximumPacketSize, m_properties.maximumBitRate);
        // Only one packet size is kept, so files whose packets vary in size are turned down.
        if (m_properties.packetSize != maximumPacketSize)
            return Status::UnknownFormat;

        MovieHeader& mvhd = m_movie.mvhd;
        mvhd.creationTime = mvhd.modificationTime = ToSecondsSince1904(date);
        // The play duration is in units of 100 ns and includes the preroll, which is in
        // milliseconds. 50'000'000 units are 5000 ms, and a preroll of 3000 leaves 2000. For a
        // broadcast, or when the preroll is not exceeded, the duration stays 0.
        const uint64_t played = m_properties.playDuration / 10'000;
        if (!(m_properties.flags & kBroadcast) && played > m_properties.preroll)
            m_duration = played - m_properties.preroll;
        mvhd.duration = ZM4F_Rescale(m_duration, kTimescale, mvhd.timescale);
        return Status::Ok;
    }

    Status ReadStream(Reader& object)
    {
        const AsfStreamInfo stream = ReadStreamInfo(object);
        // The track functions go on reading where ReadStreamInfo stopped, so it has to come first.
        // Streams of other types are passed over without an error.
        if (stream.type == kAudioMedia)
            return AsfCreateTrack(stream, SoundTrack(object));
        if (stream.type == kVideoMedia)
            return AsfCreateTrack(stream, VideoTrack(object));
        return Status::Ok;
    }

    Status ReadBinaryStream(Reader& object)
    {
        const AsfStreamInfo stream = ReadStreamInfo(object);
        // Each ReadGuid moves the reader by 16 bytes, so the order of these tests is the layout of
        // the data: the stream type, the major type, then the subtype.
        if (stream.type != kBinaryMedia || ReadGuid(object) != kBinaryAudioType)
            return Status::Ok;
        const bool ac3 = ReadGuid(object) == kAc3Subtype;
        object.Skip(32); // the rest of the media type, up to its format
        return AsfCreateTrack(stream, SoundTrack(object, ac3 ? kAc3FormatTag : 0));
    }

    Status ReadExtension(Reader& extension)
    {
        extension.Skip(kGuidSize + 2);
        const uint64_t size = extension.U32();
        Reader objects = extension.Range(std::min(size, extension.Left()));
        // The extension has no count of objects, so they are read until none is left; the check
        // after the loop tells a damaged object from the end.
        while (auto object = AsfReadObjectHeader(objects)) {
            if (object->id == kExtendedStreamProperties)
                ZM4F_RETURN_IF_FAILED(ReadExtendedStream(*object));
        }
        return objects.Failed() ? Status::Malformed : Status::Ok;
    }

    Status ReadExtendedStream(Reader& object)
    {
        BitRates rates;
        uint16_t number = 0;
        uint16_t names = 0;
        uint16_t systems = 0;
        object.Fields(Reserved{16}, rates.average, Reserved{8}, rates.maximum, Reserved{8},
                      rates.bufferSize, Reserved{4}, number, Reserved{10}, names, systems);
        // Names and systems vary in length and have to be walked one by one to reach the embedded
        // object. A failed reader ends the loops early, whatever the counts claim.
        for (; names > 0 && !object.Failed(); --names) {
            object.Skip(2);
            object.Skip(object.U16());
        }
        for (; systems > 0 && !object.Failed(); --systems) {
            object.Skip(kGuidSize + 2);
            object.Skip(object.U32());
        }
        // What remains is taken for an object only if a whole stream properties object could fit.
        if (object.Left() >= kMinStreamPropertiesSize) {
            auto embedded = AsfReadObjectHeader(object);
            if (embedded && embedded->id == kStreamProperties)
                ZM4F_RETURN_IF_FAILED(ReadBinaryStream(*embedded));
        }
        // Looked up last, since the embedded object may just have created the track. These rates
        // replace the file's overall rate that AsfCreateTrack put in.
        if (Track* track = m_movie.FindTrack(number))
            track->entries.front().esds->rates = rates;
        return Status::Ok;
    }

    Status AsfCreateTrack(const AsfStreamInfo& stream, Track track)
    {
        // The stream number becomes the track ID, and 0 is not a valid ID in an MP4 file.
        if (stream.number == 0)
            return Status::BadArgument;
        // The first description of a stream stays. As AsfReadHeader handles plain streams before
        // the extension, an embedded description cannot replace one of them.
        if (m_movie.FindTrack(stream.number))
            return Status::Ok;
        track.tkhd.id = stream.number;
        // The track header counts in the movie's timescale, the media header in the track's own,
        // which is milliseconds here. That is why one takes the rescaled duration and the other
        // the plain one.
        track.tkhd.duration = m_movie.mvhd.duration;
        track.mdhd.duration = m_duration;
        track.tkhd.creationTime = track.tkhd.modificationTime = m_movie.mvhd.creationTime;
        track.mdhd.creationTime = track.mdhd.modificationTime = m_movie.mvhd.creationTime;
        BitRates& rates = track.entries.front().esds->rates;
        rates.maximum = rates.average = m_properties.maximumBitRate;
        // Adding a track may move the others, so a pointer from FindTrack must not be kept across
        // this call.
        m_movie.tracks.push_back(std::move(track));
        m_movie.UpdateNextTrackId();
        return Status::Ok;
    }

    Movie& m_movie;
    AsfProperties& m_properties;
    uint64_t m_duration = 0; // ms
};

} // namespace

bool AsfProbe(Source& source)
{
    Reader reader{source, std::endian::little};
    return ReadGuid(reader) == kHeaderObject;
}

Status AsfImport(ZM4F_File& file, Source& source)
{
    file.kind = FileKind::Asf;
    Reader reader{source, std::endian::little};
    auto header = AsfReadObjectHeader(reader);
    if (!header)
        return Status::Malformed;
    ZM4F_RETURN_IF_FAILED(AsfHeaderReader{file}.AsfReadHeader(*header));

    // The loop goes on past the data object, over whatever else stands at the top level. Without a
    // data object the packet count and first packet stay as they were.
    while (auto object = AsfReadObjectHeader(reader)) {
        if (object->id == kDataObject) {
            object->Fields(Reserved{kGuidSize}, file.asf.packetCount, Reserved{2});
            // Has to follow the read above: only then does the reader stand behind the fields, at
            // the first packet.
            file.asf.firstPacket = object->Position();
        }
    }
    return Status::Ok;
}

} // namespace zelto::filelib
