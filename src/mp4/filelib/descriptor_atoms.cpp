// 'esds' and 'iods', which hold descriptors of ISO/IEC 14496-1.

#include "mp4/filelib/atoms.h"

namespace zelto::filelib {
namespace {

constexpr uint8_t kEsTag = 0x03;
constexpr uint8_t kDecoderConfigTag = 0x04;
constexpr uint8_t kDecoderSpecificInfoTag = 0x05;
constexpr uint8_t kSyncLayerTag = 0x06;
constexpr uint8_t kTrackIdTag = 0x0E;
constexpr uint8_t kInitialObjectTag = 0x10;

constexpr uint8_t kHasDependence = 0x80;
constexpr uint8_t kHasUrl = 0x40;
constexpr uint8_t kHasOcrStream = 0x20;
constexpr uint8_t kPriorityMask = 0x1F;
constexpr uint32_t kMaxBufferSize = 0xFFFFFF;

// A length has up to four groups of seven bits.
constexpr int kMaxLengthBytes = 4;
constexpr uint8_t kLengthContinues = 0x80;

// Takes the next descriptor if it has that tag. Its length is not believed beyond the parent.
std::optional<Reader> NextDescriptor(Reader& parent, uint8_t tag, ReadContext& context)
{
    if (Reader{parent}.U8() != tag)
        return std::nullopt;
    parent.Skip(1);
    uint64_t length = 0;
    for (int used = 1; used <= kMaxLengthBytes; ++used) {
        const uint8_t byte = parent.U8();
        length = length << 7 | (byte & ~kLengthContinues);
        if (used == kMaxLengthBytes)
            context.options |= kOptionLongDescriptorLengths;
        if (!(byte & kLengthContinues))
            break;
    }
    return parent.Range(std::min(length, parent.Left()));
}

void WriteDescriptor(AtomWriter& writer, uint8_t tag, ByteSpan payload)
{
    const size_t length = payload.size();
    int bytes = writer.Options() & kOptionLongDescriptorLengths ? kMaxLengthBytes : 1;
    while (bytes < kMaxLengthBytes && length >> 7 * bytes != 0)
        ++bytes;
    writer.U8(tag);
    while (bytes-- > 0)
        writer.U8((length >> 7 * bytes & 0x7F) | (bytes > 0 ? kLengthContinues : 0));
    writer.Bytes(payload);
}

void ReadDecoderConfig(Reader& config, ZM4F_EsDescriptor& esds, ReadContext& context)
{
    uint32_t word = 0;
    config.Fields(esds.objectType, word, esds.rates.maximum, esds.rates.average);
    esds.streamType = static_cast<uint8_t>(word >> 26);
    esds.upStream = word >> 25 & 1;
    esds.rates.bufferSize = word & kMaxBufferSize;
    if (auto info = NextDescriptor(config, kDecoderSpecificInfoTag, context))
        esds.decoderSpecificInfo = info->Copy(info->Left());
}

void WriteDecoderConfig(AtomWriter& writer, const ZM4F_EsDescriptor& esds)
{
    AtomWriter config{writer.Options()};
    const uint32_t typeByte = esds.streamType << 2 | esds.upStream << 1 | 1;
    config.Fields(esds.objectType, typeByte << 24 | std::min(esds.rates.bufferSize, kMaxBufferSize),
                  esds.rates.maximum, esds.rates.average);
    if (!esds.decoderSpecificInfo.empty())
        WriteDescriptor(config, kDecoderSpecificInfoTag, esds.decoderSpecificInfo);
    WriteDescriptor(writer, kDecoderConfigTag, config.Written());
}

void ReadSyncLayer(Reader& layer, ZM4F_EsDescriptor& esds)
{
    esds.predefinedSyncLayer = layer.U8();
    if (esds.predefinedSyncLayer != 0)
        return;
    CustomSyncLayer& custom = esds.customSyncLayer;
    layer.Fields(custom.flags, custom.timeStampResolution, custom.ocrResolution,
                 custom.timeStampLength, custom.ocrLength, custom.accessUnitLength,
                 custom.instantBitRateLength, custom.priorityAndSequenceLengths);
}

} // namespace

Status Read(Atom& atom, ZM4F_EsDescriptor& esds, ReadContext& context)
{
    esds.versionAndFlags = atom.U32();
    auto stream = NextDescriptor(atom, kEsTag, context);
    if (!stream)
        return Status::Malformed;
    uint8_t flags = 0;
    stream->Fields(esds.id, flags);
    esds.priority = flags & kPriorityMask;
    if (flags & kHasDependence)
        esds.dependsOn = stream->U16();
    if (flags & kHasUrl)
        esds.url = stream->Text(stream->U8());
    if (flags & kHasOcrStream)
        esds.ocrId = stream->U16();
    if (auto config = NextDescriptor(*stream, kDecoderConfigTag, context))
        ReadDecoderConfig(*config, esds, context);
    if (auto layer = NextDescriptor(*stream, kSyncLayerTag, context))
        ReadSyncLayer(*layer, esds);
    return Status::Ok;
}

void Write(AtomWriter& writer, const ZM4F_EsDescriptor& esds)
{
    if (esds.predefinedSyncLayer != ZM4F_EsDescriptor::kMp4SyncLayer)
        return writer.Fail(Status::Unwritable);
    AtomWriter stream{writer.Options()};
    stream.U16(esds.id);
    stream.U8((esds.dependsOn ? kHasDependence : 0) | (esds.url ? kHasUrl : 0) |
              (esds.ocrId ? kHasOcrStream : 0) | esds.priority);
    if (esds.dependsOn)
        stream.U16(*esds.dependsOn);
    if (esds.url) {
        stream.U8(esds.url->size());
        stream.Text(*esds.url);
    }
    if (esds.ocrId)
        stream.U16(*esds.ocrId);
    WriteDecoderConfig(stream, esds);
    WriteDescriptor(stream, kSyncLayerTag, {&esds.predefinedSyncLayer, 1});

    writer.U32(esds.versionAndFlags);
    WriteDescriptor(writer, kEsTag, stream.Written());
}

Status Read(Atom& atom, InitialObjectDescriptor& iods, ReadContext& context)
{
    iods.versionAndFlags = atom.U32();
    auto object = NextDescriptor(atom, kInitialObjectTag, context);
    if (!object)
        return Status::Malformed;
    const uint16_t word = object->U16();
    iods.id = word >> 6;
    iods.inlineProfiles = word >> 4 & 1;
    if (word >> 5 & 1) {
        iods.url = object->Text(object->U8());
        return Status::Ok;
    }
    object->Fields(iods.profileLevels);
    while (auto track = NextDescriptor(*object, kTrackIdTag, context)) {
        if (track->Left() != sizeof(uint32_t))
            return Status::Malformed;
        iods.trackIds.push_back(track->U32());
    }
    return Status::Ok;
}

} // namespace zelto::filelib
