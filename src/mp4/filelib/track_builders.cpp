// Turns the description of a track into the track, with one builder for each codec.

#include "mp4/filelib/writer.h"

namespace zelto::filelib {
namespace {

// By codec type.
constexpr std::array<HandlerType, std::variant_size_v<CodecDesc>> kHandlers{
    HandlerType::Video,              // MPEG-4
    HandlerType::Video,              // AVC
    HandlerType::Video,              // H.263
    HandlerType::Sound,              // AAC
    HandlerType::Sound,              // AMR
    HandlerType::Subpicture,         // DVD subpictures
    HandlerType::Sound,              // AC-3
    HandlerType::Video,              // VC-1
    HandlerType::StreamingExtension, // the index
    HandlerType::Sound,              // MPEG audio
    HandlerType::Video,              // Motion JPEG
    HandlerType::Sound,              // PCM
    HandlerType::Sound,              // E-AC-3
};

// The objectTypeIndication and streamType of ISO/IEC 14496-1.
struct StreamKind {
    uint8_t objectType;
    uint8_t streamType;
};
constexpr StreamKind kMpeg4Video{0x20, 4};
constexpr StreamKind kMpeg4Audio{0x40, 5};
constexpr StreamKind kMpeg1Audio{0x6B, 5};
constexpr StreamKind kDvdSubpicture{0xE0, 0x38};
constexpr StreamKind kStreamingIndex{0xE2, 0x39};

// The first parameter set of a run, behind its length and its NAL header.
ByteSpan FirstPayload(ByteSpan run)
{
    constexpr size_t kPrefixSize = 3;
    // A run of fewer than three bytes gives an empty span. Later parameter sets stay in the span,
    // but the parsers stop before them.
    return run.subspan(std::min(run.size(), kPrefixSize));
}

uint32_t StretchRounded(uint32_t value, uint32_t from, uint32_t to)
{
    // Adding half the divisor rounds to the nearest: 720 from 33 to 40 is (28800 + 16) / 33 = 873,
    // where plain division gives 872. The divisor must not be 0, which ApplyAspect makes sure of.
    return Saturate32((uint64_t{value} * to + from / 2) / from);
}

// Visitor over the codec descriptions: std::visit picks the overload, which fills the track's
// first sample entry and, if there is a profile, adds an entry there. Within an overload the order
// matters. SetPicture sets the type and the sizes, ApplyAspect stretches them, and the profile
// entry copies the results. The builder holds references to the track and its entry, so it must
// not outlive them, and the track needs an entry from the start.
class TrackBuilder {
public:
    TrackBuilder(const ZM4F_TrackDesc& desc, uint32_t options, Track& track, Profile* profile)
        : m_desc(desc), m_options(options), m_track(track), m_entry(track.entries.front()),
          m_profile(profile)
    {
    }

    Status operator()(const Mpeg4VideoDesc& mpeg4)
    {
        Mpeg4VisualConfig config;
        ZM4F_RETURN_IF_FAILED(ParseMpeg4VisualConfig(config, mpeg4.config));
        SetPicture("mp4v");
        ApplyAspect(config.aspect);
        // The reference is to the copy inside the entry, so stripping and forcing the level below
        // leave the caller's description untouched.
        ByteVector& headers = AddEsds(kMpeg4Video, mpeg4.config).decoderSpecificInfo;
        if (m_options & (kOptionProfileAtoms | kOptionStripUserData))
            StripMpeg4UserData(headers);
        if (m_options & kOptionForceSimpleLevel1)
            ForceSimpleProfileLevel1(headers);
        // Object type 1 with profile and level 3 gives 0x0103.
        if (m_profile)
            AddVideoProfile(config.objectType << 8 | config.profileAndLevel);
        return Status::Ok;
    }

    Status operator()(const AvcDesc& avc)
    {
        // Both parameter sets are required; the checks and the parsing come before the entry is
        // changed.
        if (avc.sps.empty() || avc.pps.empty())
            return Status::BadArgument;
        AvcSps sps;
        ZM4F_RETURN_IF_FAILED(ParseAvcSps(sps, FirstPayload(avc.sps)));
        SetPicture("avc1", "AVC Coding");
        ApplyAspect(sps.aspect);
        // The record takes the runs whole, with length prefixes and NAL headers; only the parsing
        // skips those.
        m_entry.avcC = AvcConfigRecord{.profile = sps.profile,
                                       .compatibility = sps.constraints,
                                       .level = sps.level,
                                       .lengthSizeMinusOne = avc.lengthSizeMinusOne,
                                       .spsCount = avc.spsCount,
                                       .sps = {avc.sps.begin(), avc.sps.end()},
                                       .ppsCount = avc.ppsCount,
                                       .pps = {avc.pps.begin(), avc.pps.end()}};
        if (m_options & kOptionIpod640)
            m_entry.ipodMark.emplace();
        // Without a profile entry the rates need another place. The empty 'btrt' is that place:
        // UpdateRates fills it only if it exists.
        if (!m_profile) {
            m_entry.btrt.emplace();
            return Status::Ok;
        }
        bool cabac = false;
        ZM4F_RETURN_IF_FAILED(ParseAvcPpsEntropyFlag(cabac, FirstPayload(avc.pps)));
        // One byte each for CABAC, profile, constraints and level: CABAC with profile 100, no
        // constraints and level 31 gives 0x0164001F.
        AddVideoProfile(cabac << 24 | sps.profile << 16 | sps.constraints << 8 | sps.level);
        return Status::Ok;
    }

    Status operator()(const H263Desc& h263)
    {
        SetPicture("s263");
        m_entry.d263 = h263;
        return Status::Ok;
    }

    Status operator()(const AacDesc& aac)
    {
        // A track that depends on another is taken for an extension of it and gets a sample entry
        // type of its own.
        const bool extension =
            m_desc.referenceType == ReferenceType::DependsOn && !m_desc.referencedTracks.empty();
        SetSound(extension ? "m4ae" : "mp4a");
        AddEsds(kMpeg4Audio, aac.config);
        if (m_profile) {
            // The object type is in the first five bits of the configuration: 0x12 >> 3 is 2. An
            // empty configuration gives 0.
            const uint32_t objectType = aac.config.empty() ? 0 : aac.config[0] >> 3;
            m_profile->audio.push_back({BeginProfile(objectType << 8 | aac.profile),
                                        m_desc.samplingRate, m_desc.channels});
        }
        return Status::Ok;
    }

    Status operator()(const AmrDesc& amr)
    {
        constexpr FourCC kTypes[] = {"samr", "sawb", "sawp"};
        // Must precede the lookup, since the variant is the index into kTypes and a larger value
        // would read past its end.
        if (amr.variant > AmrVariant::WideBandPlus)
            return Status::BadArgument;
        m_entry.type = kTypes[static_cast<size_t>(amr.variant)];
        // The wide-band plus variant keeps just vendor and version; the others keep the whole
        // description.
        if (amr.variant == AmrVariant::WideBandPlus)
            m_entry.dawp = DecoderVendor{amr.vendor, amr.decoderVersion};
        else
            m_entry.damr = amr;
        return Status::Ok;
    }

    Status operator()(const SubpictureDesc& subpicture)
    {
        m_entry.type = "mp4s";
        m_track.SetPictureSize(m_desc.width, m_desc.height);
        // The palette travels as the decoder specific info.
        AddEsds(kDvdSubpicture, subpicture.palette);
        return Status::Ok;
    }

    Status operator()(const Ac3Desc& ac3)
    {
        if (ac3.variant == Ac3Variant::Ac3)
            m_entry.type = "ac-3";
        else
            SetSound("sac3");
        // Kept for both variants; only the entry type and the channel count differ.
        m_entry.dac3 = ac3;
        return Status::Ok;
    }

    Status operator()(const Vc1Desc& vc1)
    {
        // Only the advanced profile is refused without a sequence header.
        if (vc1.profile == Vc1Profile::Advanced && vc1.sequenceHeader.empty())
            return Status::BadArgument;
        SetPicture("vc-1");
        m_entry.dvc1 = vc1;
        return Status::Ok;
    }

    Status operator()(const IndexDesc&)
    {
        m_entry.type = "mp4s";
        // The index has no decoder specific info, so an empty span is passed.
        AddEsds(kStreamingIndex, {});
        return Status::Ok;
    }

    Status operator()(const MpegAudioDesc&)
    {
        SetSound("mp4a");
        AddEsds(kMpeg1Audio, {});
        return Status::Ok;
    }

    Status operator()(const MjpegDesc& mjpeg)
    {
        constexpr std::pair<FourCC, std::string_view> kVariants[] = {
            {"jpeg", "Motion JPEG"}, {"mjpa", "Motion JPEG A"}, {"mjpb", "Motion JPEG B"}};
        constexpr uint8_t kFieldDetail[2][2] = {{6, 9}, {14, 1}};
        // Must precede the lookup in kVariants, which the variant indexes.
        if (mjpeg.variant > MjpegVariant::FormatB)
            return Status::BadArgument;
        const auto& [type, name] = kVariants[static_cast<size_t>(mjpeg.variant)];
        SetPicture(type, name);
        // For interlaced pictures the two field order values pick row and column, so each has to
        // be 0 or 1: the pair 0, 1 gives 9. Progressive pictures get the default.
        m_entry.fiel = mjpeg.interlaced
                           ? FieldOrder{2, kFieldDetail[mjpeg.fieldOrder[0]][mjpeg.fieldOrder[1]]}
                           : FieldOrder{};
        return Status::Ok;
    }

    Status operator()(const PcmDesc&)
    {
        SetSound("twos");
        return Status::Ok;
    }

    Status operator()(const Eac3Desc& eac3)
    {
        constexpr size_t kMaxSubstreams = 8;
        // One to eight substreams are accepted; the check comes before the entry is touched.
        if (eac3.substreams.empty() || eac3.substreams.size() > kMaxSubstreams)
            return Status::BadArgument;
        m_entry.type = "ec-3";
        m_entry.dec3 = eac3;
        return Status::Ok;
    }

private:
    void SetPicture(FourCC type, std::string_view compressor = {})
    {
        m_entry.type = type;
        m_track.SetPictureSize(m_desc.width, m_desc.height);
        // A counted string: the first byte is the length and the text follows. The name must
        // therefore be at least one byte shorter than the array. Without a name the length is 0.
        auto& name = m_entry.Visual().compressorName;
        name[0] = static_cast<uint8_t>(compressor.size());
        std::ranges::copy(compressor, name.begin() + 1);
    }

    void SetSound(FourCC type)
    {
        m_entry.type = type;
        m_entry.Audio().channels = m_desc.channels;
    }

    ZM4F_EsDescriptor& AddEsds(StreamKind kind, ByteSpan decoderSpecificInfo)
    {
        // Replaces an earlier descriptor. The rates are not set here, as UpdateRates measures them
        // once the samples are known.
        ZM4F_EsDescriptor& esds = m_entry.esds.emplace();
        esds.objectType = kind.objectType;
        esds.streamType = kind.streamType;
        esds.decoderSpecificInfo.assign(decoderSpecificInfo.begin(), decoderSpecificInfo.end());
        return esds;
    }

    // The picture is shown stretched along the longer side of its pixels, never squeezed.
    void ApplyAspect(const PixelAspect& aspect)
    {
        const auto [horizontal, vertical] = aspect;
        // A pair with a zero is ignored, which also keeps the divisions below from dividing by 0;
        // the aspect then stays 1:1.
        if (horizontal == 0 || vertical == 0)
            return;
        // Stored before the test for square pixels, so a profile entry gets the pair as the stream
        // gave it, even 2:2.
        m_aspect = aspect;
        if (horizontal == vertical)
            return;
        VisualFields& visual = m_entry.Visual();
        // Tall pixels, such as 10:11, stretch the height: 480 becomes 528. The resolution across
        // rises by the same factor, since narrow pixels lie closer together.
        if (horizontal < vertical) {
            m_track.tkhd.height = StretchRounded(m_track.tkhd.height, horizontal, vertical);
            visual.horizontalResolution =
                Saturate32(ZM4F_Rescale(visual.verticalResolution, horizontal, vertical));
        } else {
            // Wide pixels, such as 12:11, stretch the width: 704 becomes 768.
            m_track.tkhd.width = StretchRounded(m_track.tkhd.width, vertical, horizontal);
            visual.verticalResolution =
                Saturate32(ZM4F_Rescale(visual.horizontalResolution, vertical, horizontal));
        }
        // The option drops just this atom; the stretched size and the resolutions stay.
        if (!(m_options & kOptionNoPixelAspectAtom))
            m_entry.pasp = aspect;
    }

    // Gives the track the edit list and the metadata that go with an entry in the profile atom.
    TrackProfile BeginProfile(uint32_t codecWord)
    {
        constexpr uint32_t kProfileItemType = 10;
        // The list needs one edit, because UpdateDurations completes the last edit of a short list
        // and leaves an empty list alone.
        m_track.elst.emplace().edits.emplace_back();
        m_track.usmt.emplace().mtdt.emplace().push_back(
            {.dataType = kProfileItemType, .data = {0, 0, 0, 1, 0, 0, 0, 0}});
        // Takes the identifier and the entry type as they are now, so both must be set before.
        // UpdateRates finds the entry again by the identifier.
        return {.trackId = m_track.tkhd.id, .codec = m_entry.type, .codecWord = codecWord};
    }

    void AddVideoProfile(uint32_t codecWord)
    {
        VideoProfile video{BeginProfile(codecWord)};
        // The size comes from the sample entry, not from the track header, which ApplyAspect may
        // have stretched.
        video.width = m_entry.Visual().width;
        video.height = m_entry.Visual().height;
        // The 16 bits are enough, as the parsers read at most 16 for each side.
        video.horizontalSpacing = static_cast<uint16_t>(m_aspect.horizontal);
        video.verticalSpacing = static_cast<uint16_t>(m_aspect.vertical);
        m_profile->video.push_back(video);
    }

    const ZM4F_TrackDesc& m_desc;
    uint32_t m_options;
    Track& m_track;
    SampleEntry& m_entry;
    // Null if the file has no profile atom; the overloads then skip their profile entries.
    Profile* m_profile;
    // Stays 1:1 for codecs whose headers give no aspect.
    PixelAspect m_aspect;
};

} // namespace

Status BuildTrack(ZM4F_File& file, const ZM4F_TrackDesc& desc, uint32_t& trackId)
{
    // An identifier of 0 asks for the movie's next one; any other is used as given, if it is free.
    const uint32_t id = desc.trackId != 0 ? desc.trackId : file.movie.mvhd.nextTrackId;
    if (file.movie.FindTrack(id))
        return Status::AlreadyExists;
    if (desc.referenceType > ReferenceType::Chapters)
        return Status::BadArgument;

    // The handler is looked up by the position of the codec in the variant, so kHandlers has to
    // keep the order of CodecDesc.
    Track track = ZM4F_CreateTrack(kHandlers[desc.codec.index()], desc.timescale, desc.name);
    // Set before the builder runs, because profile entries copy it.
    track.tkhd.id = id;
    track.mdhd.language = desc.language;
    if (desc.referenceType != ReferenceType::None) {
        track.tref = TrackReference{desc.referenceType,
                                    {desc.referencedTracks.begin(), desc.referencedTracks.end()}};
    }
    // The builder works on a copy of the profile and on a track outside the movie. If it fails,
    // both are dropped and the file is as it was.
    std::optional<Profile> profile = file.profile;
    TrackBuilder builder{desc, file.options, track, profile ? &*profile : nullptr};
    ZM4F_RETURN_IF_FAILED(std::visit(builder, desc.codec));

    // Nothing can be refused by the checks any more, so track and profile go into the file
    // together. The builder's references must not be used after the move.
    file.movie.InsertTrack(std::move(track));
    file.profile = std::move(profile);
    trackId = id;
    return Status::Ok;
}

} // namespace zelto::filelib
