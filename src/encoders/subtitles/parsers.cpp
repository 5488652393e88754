#include "encoders/subtitles/parsers.h"

#include "baseclasses/media_type.h"
#include "baseclasses/result.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace zelto {
namespace {

constexpr size_t kLongestText = std::extent_v<decltype(SubtitleEntry::text)> - 1;
constexpr REFERENCE_TIME kUnitsPerMillisecond = kUnitsPerSecond / 1000;

std::u16string DecodeUtf16(std::string_view bytes, size_t highByte)
{
    std::u16string text;
    for (; bytes.size() >= 2; bytes.remove_prefix(2))
        text.push_back(BYTE(bytes[highByte]) << 8 | BYTE(bytes[1 - highByte]));
    return text;
}

std::u16string Decode(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE"))
        return DecodeUtf16(bytes.substr(2), 1);
    if (bytes.starts_with("\xFE\xFF"))
        return DecodeUtf16(bytes.substr(2), 0);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Utf16FromUtf8(bytes.substr(3));
    if (IsUtf8(bytes))
        return Utf16FromUtf8(bytes);
    const auto* latin1 = reinterpret_cast<const BYTE*>(bytes.data());
    return {latin1, latin1 + bytes.size()};
}

// The text of a file, in which a line feed alone ends a line.
std::u16string TextOf(std::string_view bytes)
{
    std::u16string text = Decode(bytes);
    std::erase_if(text, [](char16_t letter) { return letter == u'\r' || letter == 0; });
    return text;
}

// With its line feed. A very long line comes in pieces.
std::u16string_view TakeLine(std::u16string_view& text)
{
    constexpr size_t kLongestLine = 1023;
    std::u16string_view line = text.substr(0, kLongestLine);
    if (const size_t end = line.find(u'\n'); end != line.npos)
        line = line.substr(0, end + 1);
    text.remove_prefix(line.size());
    return line;
}

// Whether the line starts with all the numbers of a scanf pattern.
template <std::same_as<int>... Numbers>
bool Scan(std::u16string_view line, const char* pattern, Numbers&... numbers)
{
    std::string ascii;
    for (const char16_t letter : line)
        ascii.push_back(letter < 0x80 ? static_cast<char>(letter) : '?');
    return std::sscanf(ascii.c_str(), pattern, &numbers...) == sizeof...(numbers);
}

SubtitleEntry MakeEntry(REFERENCE_TIME start, REFERENCE_TIME stop, std::u16string_view text,
                        std::u16string_view lineBreak)
{
    SubtitleEntry entry{.start = start, .duration = stop - start};
    for (size_t length = 0; length < kLongestText && !text.empty(); ++length) {
        const bool breaks = text.starts_with(lineBreak);
        entry.text[length] = breaks ? u'\n' : text.front();
        text.remove_prefix(breaks ? lineBreak.size() : 1);
    }
    return entry;
}

// A format whose cues are a line with two clock times, then the text up to an empty line.
struct ClockFormat {
    const char* timing;
    int millisecondsPerFraction;
    std::u16string_view lineBreak;
};

constexpr ClockFormat kSubRip{"%2d:%2d:%2d,%3d --> %2d:%2d:%2d,%3d", 1, u"\n"};
constexpr ClockFormat kSubViewer{"%2d:%2d:%2d.%2d,%2d:%2d:%2d.%2d", 10, u"[br]"};

struct ClockTime {
    REFERENCE_TIME In(const ClockFormat& format) const
    {
        return ((hours * 60 + minutes) * 60 + seconds) * kUnitsPerSecond +
               fraction * format.millisecondsPerFraction * kUnitsPerMillisecond;
    }

    int hours, minutes, seconds, fraction;
};

// Lines for which an entry has no room are left out.
std::u16string TakeParagraph(std::u16string_view& text)
{
    std::u16string paragraph;
    for (auto line = TakeLine(text); !line.empty() && line != u"\n"; line = TakeLine(text)) {
        if (paragraph.size() + line.size() <= kLongestText)
            paragraph += line;
    }
    return paragraph;
}

void ParseClockCues(std::u16string_view text, const ClockFormat& format,
                    std::vector<SubtitleEntry>& entries)
{
    while (!text.empty()) {
        ClockTime from, to;
        if (!Scan(TakeLine(text), format.timing, from.hours, from.minutes, from.seconds,
                  from.fraction, to.hours, to.minutes, to.seconds, to.fraction))
            continue;
        const SubtitleEntry entry =
            MakeEntry(from.In(format), to.In(format), TakeParagraph(text), format.lineBreak);
        if (std::u16string_view(entry.text).size() > 1)
            entries.push_back(entry);
    }
}

// Rounded up. The rate counts to a thousandth of a frame.
std::optional<REFERENCE_TIME> TimeOfFrame(int frame, double framesPerSecond)
{
    const double rounded = framesPerSecond * 1000 + 0.5;
    if (!(rounded >= 1 && rounded <= std::numeric_limits<int>::max()))
        return {};
    const int rate = static_cast<int>(rounded);
    return (frame * kUnitsPerSecond * 1000 + rate - 1) / rate;
}

HRESULT ParseMicroDvd(std::u16string_view text, double framesPerSecond,
                      std::vector<SubtitleEntry>& entries)
{
    while (!text.empty()) {
        const std::u16string_view line = TakeLine(text);
        const size_t secondBrace = line.find(u'}', line.find(u'}') + 1);
        int first, last;
        // Eight digits are weeks of video, and keep the times within 64 bits.
        if (secondBrace == line.npos || !Scan(line, "{%8d}{%8d}", first, last))
            continue;
        const auto start = TimeOfFrame(first, framesPerSecond);
        const auto stop = TimeOfFrame(last, framesPerSecond);
        if (!start || !stop)
            return E_INVALIDARG;
        entries.push_back(MakeEntry(*start, *stop, line.substr(secondBrace + 1), u"|"));
    }
    return S_OK;
}

} // namespace

HRESULT ParseSrtFile(std::string_view bytes, double, std::vector<SubtitleEntry>& entries)
{
    const std::u16string text = TextOf(bytes);
    // An entry is large beside its cue, so the list takes the room of the cues at once.
    size_t cues = 0;
    for (size_t at = text.find(u"-->"); at != text.npos; at = text.find(u"-->", at + 3))
        ++cues;
    entries.reserve(cues);
    ParseClockCues(text, kSubRip, entries);
    return S_OK;
}

HRESULT ParseSubFile(std::string_view bytes, double framesPerSecond,
                     std::vector<SubtitleEntry>& entries)
{
    const std::u16string text = TextOf(bytes);
    // MicroDVD's frames cannot be timed without a frame rate, but SubViewer's cues can.
    if (FAILED(ParseMicroDvd(text, framesPerSecond, entries)))
        entries.clear();
    if (entries.empty())
        ParseClockCues(text, kSubViewer, entries);
    return entries.empty() ? E_FAIL : S_OK;
}

} // namespace zelto
