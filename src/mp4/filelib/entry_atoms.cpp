// 'stsd': the sample entries and their configuration atoms.

#include "mp4/filelib/atoms.h"
#include "mp4/filelib/bit_reader.h"

namespace zelto::filelib {

static void Layout(auto& io, Like<VisualFields> auto& visual)
{
    io.Fields(visual.version, visual.subVersion, visual.vendor, visual.temporalQuality,
              visual.spatialQuality, visual.width, visual.height, visual.horizontalResolution,
              visual.verticalResolution, visual.dataSize, visual.frameCount, visual.compressorName,
              visual.depth, visual.colorTableId);
}

static void Layout(auto& io, Like<AudioFields> auto& audio)
{
    io.Fields(audio.version, audio.subVersion, audio.vendor, audio.channels, audio.sampleSize,
              audio.compressionId, audio.packetSize, audio.sampleRate);
}

static void Layout(auto& io, Like<BitRates> auto& btrt)
{
    io.Fields(btrt.bufferSize, btrt.maximum, btrt.average);
}

static void Layout(auto& io, Like<PixelAspect> auto& pasp)
{
    io.Fields(pasp.horizontal, pasp.vertical);
}

static void Layout(auto& io, Like<FieldOrder> auto& fiel)
{
    io.Fields(fiel.fields, fiel.detail);
}

static void Layout(auto& io, Like<IpodMark> auto& mark)
{
    io.Fields(mark.value);
}

static void Layout(auto& io, Like<H263Desc> auto& d263)
{
    io.Fields(d263.vendor, d263.decoderVersion, d263.level, d263.profile);
}

static void Layout(auto& io, Like<AmrDesc> auto& damr)
{
    io.Fields(damr.vendor, damr.decoderVersion, damr.modeSet, damr.modeChangePeriod,
              damr.framesPerSample);
}

static void Layout(auto& io, Like<DecoderVendor> auto& dawp)
{
    io.Fields(dawp.vendor, dawp.decoderVersion);
}

static void Layout(auto& io, Like<SpeechConfig> auto& config)
{
    io.Fields(config.vendor, config.decoderVersion, config.framesPerSample);
}

namespace {

// Builds a word from bit fields, the first one on top.
struct BitPacker {
    uint32_t word = 0;

    BitPacker& Add(uint32_t value, int bits)
    {
        word = word << bits | (value & ((1u << bits) - 1));
        return *this;
    }
};

ByteVector ReadParameterSets(Reader& reader, uint8_t count)
{
    Reader end = reader;
    for (uint8_t i = 0; i < count; ++i)
        end.Skip(end.U16());
    return reader.Copy(end.Position() - reader.Position());
}

// 'avcC' and 'mvcC' differ only in the bits above the length size and the SPS count. Returns the
// byte that holds the length size.
uint8_t ReadAvcConfig(Atom& atom, AvcConfigRecord& config, uint8_t spsCountMask)
{
    uint8_t lengthByte = 0;
    atom.Fields(config.version, config.profile, config.compatibility, config.level, lengthByte);
    config.lengthSizeMinusOne = lengthByte & 3;
    config.spsCount = atom.U8() & spsCountMask;
    config.sps = ReadParameterSets(atom, config.spsCount);
    config.ppsCount = atom.U8();
    config.pps = ReadParameterSets(atom, config.ppsCount);
    return lengthByte;
}

void WriteAvcConfig(AtomWriter& writer, const AvcConfigRecord& config, uint8_t aboveLengthSize,
                    uint8_t aboveSpsCount)
{
    writer.Fields(config.version, config.profile, config.compatibility, config.level);
    writer.U8(aboveLengthSize | (config.lengthSizeMinusOne & 3));
    writer.U8(aboveSpsCount | config.spsCount);
    writer.Bytes(config.sps);
    writer.U8(config.ppsCount);
    writer.Bytes(config.pps);
}

void Vc1ProfileLayout(auto& io, Like<Vc1Desc> auto& dvc1)
{
    if (dvc1.profile == Vc1Profile::Simple || dvc1.profile == Vc1Profile::Main)
        io.Fields(dvc1.sequenceFlags, dvc1.levelAndBuffer, dvc1.hrdRate, dvc1.frameRate);
    else if (dvc1.profile == Vc1Profile::Advanced)
        io.Fields(dvc1.advancedFlags, dvc1.frameRate);
}

} // namespace

static Status Read(Atom& atom, AvcConfigRecord& avcC)
{
    ReadAvcConfig(atom, avcC, 0x1F);
    return Status::Ok;
}

static void Write(AtomWriter& writer, const AvcConfigRecord& avcC)
{
    WriteAvcConfig(writer, avcC, 0xFC, 0xE0);
}

static Status Read(Atom& atom, MvcConfigRecord& mvcC)
{
    mvcC.completeRepresentation = ReadAvcConfig(atom, mvcC, 0x7F) & 0x80;
    return Status::Ok;
}

static void Write(AtomWriter& writer, const MvcConfigRecord& mvcC)
{
    WriteAvcConfig(writer, mvcC, mvcC.completeRepresentation ? 0xFC : 0x7C, 0);
}

static Status Read(Atom& atom, Vc1Desc& dvc1)
{
    const uint8_t byte = atom.U8();
    dvc1.profile = static_cast<Vc1Profile>(byte >> 4);
    dvc1.level = byte >> 1 & 7;
    Vc1ProfileLayout(atom, dvc1);
    if (dvc1.profile == Vc1Profile::Advanced)
        dvc1.sequenceHeader = atom.Copy(atom.Left());
    return Status::Ok;
}

static void Write(AtomWriter& writer, const Vc1Desc& dvc1)
{
    writer.U8(static_cast<uint8_t>(dvc1.profile) << 4 | (dvc1.level & 7) << 1);
    Vc1ProfileLayout(writer, dvc1);
    if (dvc1.profile == Vc1Profile::Advanced)
        writer.Bytes(dvc1.sequenceHeader);
}

static Status ReadAc3Config(Atom& atom, SampleEntry& entry, ReadContext&)
{
    if (entry.dac3)
        return Status::AlreadyExists;
    Ac3Desc& dac3 = entry.dac3.emplace();
    if (entry.type == "sac3") {
        dac3.variant = Ac3Variant::Sac3;
        atom.Fields(Reserved{1}, dac3.bsid);
        return Status::Ok;
    }
    ZM4F_BitReader bits{atom.Bytes(3)};
    dac3.fscod = bits.Bits(2);
    dac3.bsid = bits.Bits(5);
    dac3.bsmod = bits.Bits(3);
    dac3.acmod = bits.Bits(3);
    dac3.lfeon = bits.Bits(1);
    dac3.bitRateCode = bits.Bits(5);
    return Status::Ok;
}

static void WriteAc3Config(AtomWriter& writer, const AtomType& type, const SampleEntry& entry)
{
    if (!entry.dac3)
        return;
    const Ac3Desc& dac3 = *entry.dac3;
    const auto atom = writer.Begin(type);
    if (entry.type == "sac3")
        return writer.Fields(uint8_t{1}, dac3.bsid);
    BitPacker bits;
    bits.Add(dac3.fscod, 2).Add(dac3.bsid, 5).Add(dac3.bsmod, 3).Add(dac3.acmod, 3);
    bits.Add(dac3.lfeon, 1).Add(dac3.bitRateCode, 5).Add(0, 5);
    writer.U8(bits.word >> 16);
    writer.U16(bits.word);
}

static Status Read(Atom& atom, Eac3Desc& dec3)
{
    ZM4F_BitReader bits{atom.Bytes(atom.Left())};
    dec3.dataRate = bits.Bits(13);
    dec3.substreams.resize(bits.Bits(3) + 1);
    for (Eac3Substream& stream : dec3.substreams) {
        stream.fscod = bits.Bits(2);
        stream.bsid = bits.Bits(5);
        bits.Skip(1);
        stream.asvc = bits.Bits(1);
        stream.bsmod = bits.Bits(3);
        stream.acmod = bits.Bits(3);
        stream.lfeon = bits.Bits(1);
        bits.Skip(3);
        stream.dependentCount = bits.Bits(4);
        if (stream.dependentCount != 0)
            stream.channelLocations = bits.Bits(9);
        else
            bits.Skip(1);
    }
    return Status::Ok;
}

static void Write(AtomWriter& writer, const Eac3Desc& dec3)
{
    writer.U16(dec3.dataRate << 3 | (dec3.substreams.size() - 1));
    for (const Eac3Substream& stream : dec3.substreams) {
        BitPacker bits;
        bits.Add(stream.fscod, 2).Add(stream.bsid, 5).Add(0, 1).Add(stream.asvc, 1);
        bits.Add(stream.bsmod, 3).Add(stream.acmod, 3).Add(stream.lfeon, 1);
        writer.U16(bits.word);
        const uint32_t dependents = stream.dependentCount & 0xF;
        if (dependents != 0)
            writer.U16(BitPacker{dependents}.Add(stream.channelLocations, 9).word);
        else
            writer.U8(0);
    }
}

namespace {

using EntryRow = Mp4AtomDescriptor<SampleEntry>;

// A second child of a kind is not skipped but refused, which its slot does.
template <auto Member>
constexpr EntryRow Child(AtomType type)
{
    return Slot<Member>(type, Occurs::Repeatedly);
}

constexpr std::array kVisualSchema{
    Child<&SampleEntry::esds>("esds"), Child<&SampleEntry::avcC>("avcC"),
    Child<&SampleEntry::dvc1>("dvc1"), Child<&SampleEntry::ipodMark>(kIpodAtom),
    Child<&SampleEntry::btrt>("btrt"), Child<&SampleEntry::d263>("d263"),
    Child<&SampleEntry::fiel>("fiel"), Child<&SampleEntry::mvcC>("mvcC"),
    Child<&SampleEntry::pasp>("pasp"),
};

Status ReadAudioChildren(Atom& atom, SampleEntry& entry, ReadContext& context);

constexpr std::array kAudioSchema{
    Child<&SampleEntry::esds>("esds"),
    Child<&SampleEntry::damr>("damr"),
    Child<&SampleEntry::dawp>("dawp"),
    EntryRow{"dac3", ReadAc3Config, WriteAc3Config, Occurs::Repeatedly},
    Child<&SampleEntry::dec3>("dec3"),
    ReadOnlySlot<&SampleEntry::devc>("devc", Occurs::Repeatedly),
    ReadOnlySlot<&SampleEntry::dqcp>("dqcp", Occurs::Repeatedly),
    ReadOnlySlot<&SampleEntry::dsmv>("dsmv", Occurs::Repeatedly),
    EntryRow{"wave", ReadAudioChildren, nullptr, Occurs::Repeatedly},
};

constexpr std::array kGenericSchema{Child<&SampleEntry::esds>("esds")};

Status NoteUnknownChild(Atom& atom, SampleEntry& entry, ReadContext&)
{
    // Rates and channel positions are hints that a decoder can do without.
    entry.hadUnknownChildren |= atom.type != "btrt" && atom.type != "chan";
    return Status::Ok;
}

Status ReadOtherAudioChild(Atom& atom, SampleEntry& entry, ReadContext& context)
{
    // QuickTime keeps the WAVEFORMATEX of a Windows codec in a child named like the entry.
    const bool windowsCodec =
        (entry.type[0] == 'm' && entry.type[1] == 's') || entry.type == ".mp3";
    if (windowsCodec && atom.type == entry.type) {
        if (entry.esds)
            return Status::AlreadyExists;
        entry.esds.emplace().decoderSpecificInfo = atom.Copy(atom.Left());
    }
    return NoteUnknownChild(atom, entry, context);
}

Status ReadAudioChildren(Atom& atom, SampleEntry& entry, ReadContext& context)
{
    Reader children = atom;
    return ZM4F_ReadChildren(children, kAudioSchema, entry, context, ReadOtherAudioChild);
}

Status ReadVisualEntry(Atom& atom, SampleEntry& entry, ReadContext& context)
{
    VisualFields& visual = entry.fields.emplace<VisualFields>();
    Layout(atom, visual);
    Reader children = atom;
    ZM4F_RETURN_IF_FAILED(
        ZM4F_ReadChildren(children, kVisualSchema, entry, context, NoteUnknownChild));
    if (!entry.esds && !entry.avcC && !entry.dvc1 && !entry.d263 && !entry.fiel)
        visual.extension = atom.Copy(atom.Left());
    return Status::Ok;
}

bool ZM4F_IsPrintable4cc(FourCC code)
{
    return std::ranges::all_of(std::array{code[0], code[1], code[2], code[3]}, [](char c) {
        return c == ' ' || (c >= '0' && c <= '9') || (LowerCase(c) >= 'a' && LowerCase(c) <= 'z');
    });
}

// Some writers add the fields of version 1 and forget the version: no atom follows where one would.
bool HasUndeclaredVersion1(Atom atom, const AudioFields& audio)
{
    constexpr int16_t kVariableRate = -2;
    if (audio.version != 0 || audio.compressionId != kVariableRate || atom.End() - atom.start < 64)
        return false;
    atom.Skip(4);
    return !ZM4F_IsPrintable4cc(atom.Code());
}

Status ReadVersion2Fields(Atom& atom, AudioFields& audio)
{
    constexpr uint32_t kVersion2Size = 72;
    const uint32_t size = atom.U32();
    if (size < kVersion2Size)
        return Status::Malformed;
    const auto rate = std::bit_cast<double>(atom.U64());
    audio.sampleRate = rate >= 1 && rate < 0x1p32 ? static_cast<uint32_t>(rate) : 0;
    audio.channels = static_cast<uint16_t>(atom.U32());
    atom.Skip(atom.start + size - atom.Position());
    return Status::Ok;
}

Status ReadAudioEntry(Atom& atom, SampleEntry& entry, ReadContext& context)
{
    AudioFields& audio = entry.fields.emplace<AudioFields>();
    Layout(atom, audio);
    if (context.quickTimeSound && (audio.version == 1 || HasUndeclaredVersion1(atom, audio))) {
        atom.Fields(audio.samplesPerPacket, audio.bytesPerPacket, audio.bytesPerFrame,
                    audio.bytesPerSample);
    } else if (context.quickTimeSound && audio.version == 2) {
        ZM4F_RETURN_IF_FAILED(ReadVersion2Fields(atom, audio));
    }
    return ReadAudioChildren(atom, entry, context);
}

void ReadTimedText(Reader payload, TextFields& text)
{
    payload.Fields(text.displayFlags, text.horizontalJustification, text.verticalJustification,
                   text.backgroundColor, text.textBox, text.startCharacter, text.endCharacter,
                   text.fontId, text.faceStyle, text.fontSize, text.textColor);
    auto ftab = NextAtom(payload);
    if (!ftab || ftab->type != "ftab")
        return;
    for (uint16_t count = ftab->U16(); count > 0; --count) {
        Font font{ftab->U16(), ftab->Text(ftab->U8())};
        if (ftab->Failed())
            break;
        text.fonts.push_back(std::move(font));
    }
}

void ReadQuickTimeText(Reader payload, TextFields& text)
{
    // Of the wider fields only the low byte is kept.
    const auto readColor = [&](std::array<uint8_t, 4>& color) {
        payload.Fields(Reserved{1}, color[0], Reserved{1}, color[1], Reserved{1}, color[2]);
    };
    payload.Fields(text.displayFlags, Reserved{3}, text.horizontalJustification);
    readColor(text.backgroundColor);
    payload.Fields(text.textBox, Reserved{8}, text.fontId, Reserved{1}, text.faceStyle,
                   Reserved{3});
    readColor(text.textColor);
    if (payload.Left() > 0)
        text.fonts.push_back({text.fontId, payload.Text(payload.U8())});
}

// Both read a copy, since an entry that ends early, as in many chapter tracks, is still kept.
Status ReadTextEntry(Atom& atom, SampleEntry& entry, ReadContext&)
{
    if (entry.type == "tx3g")
        ReadTimedText(atom, entry.fields.emplace<TextFields>());
    else if (entry.type == "text")
        ReadQuickTimeText(atom, entry.fields.emplace<TextFields>());
    else
        return Status::Malformed;
    return Status::Ok;
}

Status ReadGenericEntry(Atom& atom, SampleEntry& entry, ReadContext& context)
{
    Reader children = atom;
    return ZM4F_ReadChildren(children, kGenericSchema, entry, context);
}

using EntryReader = Status (*)(Atom&, SampleEntry&, ReadContext&);

// For tracks whose handler is unknown, or still to come.
EntryReader ReaderByEntryType(FourCC type)
{
    constexpr FourCC kVisual[] = {"mp4v", "avc1", "vc-1", "s263"};
    constexpr FourCC kAudio[] = {"mp4a", "m4ae", "samr", "sawb", "sawp",
                                 "sac3", "twos", "ac-3", "ec-3"};
    if (std::ranges::count(kVisual, type))
        return ReadVisualEntry;
    if (std::ranges::count(kAudio, type))
        return ReadAudioEntry;
    return type == "tx3g" ? ReadTextEntry : nullptr;
}

EntryReader FindEntryReader(HandlerType handler, FourCC type)
{
    switch (handler) {
    case HandlerType::Unknown:
        return ReaderByEntryType(type);
    case HandlerType::Video:
        return ReadVisualEntry;
    case HandlerType::Sound:
        return ReadAudioEntry;
    case HandlerType::Text:
        return ReadTextEntry;
    case HandlerType::Hint:
        return nullptr;
    default:
        return ReadGenericEntry;
    }
}

// Each of these refuses an entry that was read with more than it could write.

void WriteFields(AtomWriter& writer, const VisualFields& visual, const SampleEntry& entry)
{
    Layout(writer, visual);
    if (!visual.extension.empty())
        return writer.Bytes(visual.extension);
    if (entry.hadUnknownChildren && !entry.esds && !entry.avcC && !entry.dvc1 && !entry.d263)
        writer.Fail(Status::Unwritable);
    ZM4F_WriteChildren(writer, kVisualSchema, entry);
}

void WriteFields(AtomWriter& writer, const AudioFields& audio, const SampleEntry& entry)
{
    const bool mpeg4 = entry.esds && entry.esds->objectType != 0;
    const bool configured = mpeg4 || entry.damr || entry.dawp || entry.dac3 || entry.dec3;
    if (audio.version != 0 || audio.samplesPerPacket != 0 || entry.devc || entry.dqcp ||
        entry.dsmv || (entry.hadUnknownChildren && !configured))
        writer.Fail(Status::Unwritable);
    Layout(writer, audio);
    ZM4F_WriteChildren(writer, kAudioSchema, entry);
}

void WriteFields(AtomWriter& writer, const GenericFields&, const SampleEntry& entry)
{
    if (entry.type != "mp4s")
        writer.Fail(Status::Unwritable);
    ZM4F_WriteChildren(writer, kGenericSchema, entry);
}

void WriteFields(AtomWriter& writer, const TextFields&, const SampleEntry&)
{
    writer.Fail(Status::Unwritable);
}

} // namespace

Status ReadSampleEntries(Atom& atom, Track& track, ReadContext& context)
{
    atom.Skip(4);
    const uint32_t count = atom.U32();
    for (std::optional<Atom> next; track.entries.size() < count && (next = NextAtom(atom));) {
        SampleEntry entry{.type = next->type.code};
        const EntryReader read = FindEntryReader(track.hdlr.type, entry.type);
        if (!read)
            break;
        next->Fields(Reserved{6}, entry.dataReference);
        ZM4F_RETURN_IF_FAILED(read(*next, entry, context));
        if (next->Failed())
            break;
        track.entries.push_back(std::move(entry));
    }
    context.damaged |= track.entries.size() != count;
    return Status::Ok;
}

void WriteSampleEntries(AtomWriter& writer, const AtomType& type, const Track& track)
{
    const auto list = writer.Begin(type);
    writer.U32(0);
    writer.U32(track.entries.size());
    for (const SampleEntry& entry : track.entries) {
        const auto atom = writer.Begin(entry.type);
        writer.Fields(Reserved{6}, entry.dataReference);
        std::visit([&](const auto& fields) { WriteFields(writer, fields, entry); }, entry.fields);
    }
}

} // namespace zelto::filelib
