#include "host/movie_header.h"

#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace zelto::host {
namespace {

constexpr std::uint64_t kBoxHeaderSize = 8;       // a 32-bit size and a type
constexpr std::uint64_t kLargeBoxHeaderSize = 16; // and then a 64-bit size
constexpr std::uint32_t kLargeSize = 1;
constexpr std::uint64_t kToTheEnd = 0;
constexpr std::uint64_t kNoParent = std::numeric_limits<std::uint64_t>::max();
// Where a handler box keeps its type: after its version, flags and a predefined word.
constexpr std::uint64_t kHandlerTypeAt = 8;
// What a movie starts with (ISO/IEC 14496-12, and QuickTime files, which may lack a file type).
// A file that starts with a fragment is a segment whose header lives elsewhere, not a cut movie.
constexpr std::string_view kFirstBoxes[] = {"ftyp", "moov", "mdat", "wide",
                                            "free", "skip", "pnot", "uuid"};
// Brands of still images (ISO/IEC 23008-12), which have no movie header and need none.
constexpr std::string_view kImageBrands[] = {"mif1", "mif2", "heic", "heix", "heif", "avif"};
constexpr std::uint64_t kBrandSize = 4;
constexpr std::uint64_t kMostBrands = 64;

std::uint64_t BigEndian(std::span<const char> bytes)
{
    std::uint64_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
}

bool IsBoxType(std::string_view type)
{
    return std::ranges::all_of(type, [](char c) { return c >= ' ' && c <= '~'; });
}

struct Box {
    std::string type;
    std::uint64_t at = 0;
    std::uint64_t headerSize = kBoxHeaderSize;
    std::uint64_t size = 0; // header included

    std::uint64_t Body() const { return at + headerSize; }
    std::uint64_t End() const { return at + size; }
};

enum class Fit { Whole, PastTheEnd, Invalid };

class BoxReader {
public:
    explicit BoxReader(const std::string& path) : m_file(path) {}

    bool IsOpen() const { return m_file.in.is_open(); }
    std::uint64_t Length() const { return m_file.length; }

    // The box at `at` of a parent that ends at `end`. One of size 0 runs to the end of its parent.
    Fit Read(std::uint64_t at, std::uint64_t end, Box& box)
    {
        const std::uint64_t last = std::min(end, m_file.length);
        if (at >= last || last - at < kBoxHeaderSize)
            return end > m_file.length ? Fit::PastTheEnd : Fit::Invalid;
        std::array<char, kLargeBoxHeaderSize> header{};
        const auto wanted = static_cast<std::streamsize>(std::min(last - at, kLargeBoxHeaderSize));
        if (!m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(header.data(), wanted))
            return Fit::Invalid;
        box.type.assign(header.data() + 4, 4);
        box.at = at;
        if (!IsBoxType(box.type))
            return Fit::Invalid;
        std::uint64_t size = BigEndian(std::span(header).first(4));
        box.headerSize = kBoxHeaderSize;
        if (size == kLargeSize) {
            if (last - at < kLargeBoxHeaderSize)
                return end > m_file.length ? Fit::PastTheEnd : Fit::Invalid;
            box.headerSize = kLargeBoxHeaderSize;
            size = BigEndian(std::span(header).subspan(8));
        }
        const std::uint64_t parentEnd = end == kNoParent ? m_file.length : end;
        box.size = size == kToTheEnd ? parentEnd - at : size;
        if (box.size < box.headerSize || (end != kNoParent && box.size > end - at))
            return Fit::Invalid;
        return box.size > m_file.length - at ? Fit::PastTheEnd : Fit::Whole;
    }

    // The first child of that type, though it may run past the end of the file.
    std::optional<Box> Child(const Box& parent, std::string_view type)
    {
        for (std::uint64_t at = parent.Body(); at < parent.End();) {
            Box box;
            const Fit fit = Read(at, parent.End(), box);
            if (fit != Fit::Invalid && box.type == type)
                return box;
            if (fit != Fit::Whole)
                return {};
            at = box.End();
        }
        return {};
    }

    // Whether a file type box names a still image among its brands.
    bool NamesImage(const Box& fileType)
    {
        const std::uint64_t end = std::min(
            {fileType.End(), m_file.length, fileType.Body() + (kMostBrands + 2) * kBrandSize});
        std::string brands(std::size_t(end > fileType.Body() ? end - fileType.Body() : 0), '\0');
        if (!m_file.in.seekg(static_cast<std::streamoff>(fileType.Body())) ||
            !m_file.in.read(brands.data(), static_cast<std::streamsize>(brands.size())))
            return false;
        // The major brand, then a minor version, then the compatible brands.
        for (std::uint64_t at = 0; at + kBrandSize <= brands.size(); at += kBrandSize) {
            if (at != kBrandSize &&
                std::ranges::find(kImageBrands, brands.substr(at, kBrandSize)) !=
                    std::end(kImageBrands))
                return true;
        }
        return false;
    }

    // A track's handler type, where the cut has left it.
    std::string HandlerOf(const Box& track)
    {
        const std::optional<Box> media = Child(track, "mdia");
        const std::optional<Box> handler = media ? Child(*media, "hdlr") : std::nullopt;
        std::string type(4, '\0');
        if (!handler || handler->Body() + kHandlerTypeAt + type.size() > m_file.length ||
            !m_file.in.seekg(static_cast<std::streamoff>(handler->Body() + kHandlerTypeAt)) ||
            !m_file.in.read(type.data(), static_cast<std::streamsize>(type.size())))
            return {};
        return type;
    }

    // Counts the tracks of a header that runs past the end of the file, up to the cut.
    void ReadTracks(const Box& movie, MovieLayout& layout)
    {
        for (std::uint64_t at = movie.Body(); at < movie.End();) {
            Box box;
            const Fit fit = Read(at, movie.End(), box);
            if (fit != Fit::Whole)
                layout.cutAt = at;
            if (fit == Fit::PastTheEnd) {
                layout.cutBox = box.type;
                layout.trackCut = box.type == "trak";
                if (layout.trackCut)
                    layout.cutHandler = HandlerOf(box);
            }
            if (fit != Fit::Whole)
                return;
            layout.wholeTracks += box.type == "trak";
            at = box.End();
        }
    }

private:
    SizedFile m_file;
};

} // namespace

MovieLayout ReadMovieLayout(const std::string& path)
{
    BoxReader file(path);
    if (!file.IsOpen() || file.Length() == 0)
        return {};
    MovieLayout layout;
    bool header = false;
    bool image = false; // whose items need no movie header
    // Bytes too few for a box header after the last whole box are padding, as some writers and
    // copies leave a line's end or a few zeros there.
    for (std::uint64_t at = 0; at == 0 || file.Length() - at >= kBoxHeaderSize;) {
        Box box;
        const Fit fit = file.Read(at, kNoParent, box);
        if (fit == Fit::Invalid ||
            (at == 0 && std::ranges::find(kFirstBoxes, box.type) == std::end(kFirstBoxes)))
            return {};
        const bool media = box.type == "mdat" || box.type == "moof";
        image |= box.type == "meta" || (box.type == "ftyp" && file.NamesImage(box));
        if (box.type == "moov") {
            header = true;
            if (fit == Fit::PastTheEnd) {
                layout.cut = MovieLayout::Cut::InHeader;
                layout.headerAt = box.at;
                layout.largeHeader = box.headerSize == kLargeBoxHeaderSize;
                file.ReadTracks(box, layout);
                return layout;
            }
        } else if (fit == Fit::PastTheEnd) {
            if (image && !header)
                return {};
            layout.mediaFirst |= media;
            layout.cut = header ? MovieLayout::Cut::InMedia : MovieLayout::Cut::NoHeader;
            return layout;
        }
        layout.mediaFirst |= media && !header;
        at = box.End();
    }
    if (!header && image)
        return {};
    if (!header)
        layout.cut = MovieLayout::Cut::NoHeader;
    return layout;
}

std::string MovieLayout::Said() const
{
    using std::to_string;
    switch (cut) {
    case Cut::NoHeader:
        return mediaFirst ? "it has media but no index of its samples, as a recording that never "
                            "finished"
                          : "it ends before its header";
    case Cut::InHeader:
        if (trackCut) {
            const std::string kind = cutHandler == "vide"   ? "the video stream "
                                     : cutHandler == "soun" ? "the audio stream "
                                                            : "stream ";
            return "its header ends within the track of " + kind + to_string(wholeTracks);
        }
        if (wholeTracks == 0)
            return "its header ends before its first track";
        // Other boxes follow the tracks; where the cut left too little to tell which came next,
        // it may have been another track.
        if (!cutBox.empty())
            return "its header ends after its tracks";
        return "its header ends after the track of stream " + to_string(wholeTracks - 1) +
               ", and may lack any from stream " + to_string(wholeTracks) + " on";
    case Cut::None:
    case Cut::InMedia:
        break;
    }
    return {};
}

} // namespace zelto::host
