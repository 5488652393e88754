#include "encoders/subtitles/parsers.h"

#include "baseclasses/media_type.h"
#include "baseclasses/result.h"
#include "platform/text.h"

#include <algorithm>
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

bool IsBlank(char16_t letter)
{
    return letter == u' ' || (letter >= u'\t' && letter <= u'\r');
}

// Whether the line starts with all the numbers of a pattern, read as scanf reads it: a blank
// stands for any blanks, "%Nd" for a decimal number of at most N characters with its sign, after
// any blanks, and every other character for itself. Every line of a file passes through here.
template <std::same_as<int>... Numbers>
bool Scan(std::u16string_view line, std::string_view pattern, Numbers&... numbers)
{
    int* const targets[] = {&numbers...};
    size_t at = 0, taken = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
    };
    while (!pattern.empty()) {
        if (IsBlank(pattern.front())) {
            skipBlanks();
            pattern.remove_prefix(1);
        } else if (pattern.front() != '%') {
            if (at == line.size() || line[at] != char16_t(pattern.front()))
                return false;
            ++at;
            pattern.remove_prefix(1);
        } else {
            // "%Nd", N one digit.
            const size_t width = size_t(pattern[1] - '0');
            pattern.remove_prefix(3);
            skipBlanks();
            const size_t end = std::min(line.size(), at + width);
            const bool negative = at < end && line[at] == u'-';
            at += at < end && (line[at] == u'-' || line[at] == u'+');
            const size_t digits = at;
            int value = 0;
            for (; at < end && line[at] >= u'0' && line[at] <= u'9'; ++at)
                value = value * 10 + (line[at] - u'0');
            if (at == digits)
                return false;
            *targets[taken++] = negative ? -value : value;
            // What the pattern holds after its last number need not be there.
            if (taken == sizeof...(numbers))
                return true;
        }
    }
    return false;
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

struct Timing {
    ClockTime from, to;
};

std::optional<Timing> TimingOf(std::u16string_view line, const ClockFormat& format)
{
    Timing t;
    if (!Scan(line, format.timing, t.from.hours, t.from.minutes, t.from.seconds, t.from.fraction,
              t.to.hours, t.to.minutes, t.to.seconds, t.to.fraction))
        return {};
    return t;
}

bool IsNumber(std::u16string_view line)
{
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    return !line.empty() && std::ranges::all_of(line, [](char16_t letter) {
        return letter >= u'0' && letter <= u'9';
    });
}

// Whether the text goes on with a cue: its timing line, after its number or not.
bool BeginsCue(std::u16string_view text, const ClockFormat& format)
{
    std::u16string_view line = TakeLine(text);
    if (IsNumber(line))
        line = TakeLine(text);
    return TimingOf(line, format).has_value();
}

// Up to an empty line, or where a cue begins if the file may have lost the empty line before it.
// Lines for which an entry has no room are left out.
std::u16string TakeParagraph(std::u16string_view& text, const ClockFormat& format,
                             bool blankLinesMayHide)
{
    std::u16string paragraph;
    while (!(blankLinesMayHide && BeginsCue(text, format))) {
        const std::u16string_view line = TakeLine(text);
        if (line.empty() || line == u"\n")
            break;
        if (paragraph.size() + line.size() <= kLongestText)
            paragraph += line;
    }
    return paragraph;
}

void ParseClockCues(const SubtitleText& file, const ClockFormat& format, SubtitleList& entries)
{
    for (std::u16string_view text = file.text; !text.empty();) {
        const std::optional<Timing> timing = TimingOf(TakeLine(text), format);
        if (!timing)
            continue;
        const SubtitleEntry entry =
            MakeEntry(timing->from.In(format), timing->to.In(format),
                      TakeParagraph(text, format, file.mixedLineEnds), format.lineBreak);
        if (std::u16string_view(entry.text).size() > 1)
            entries.Add(entry);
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

HRESULT ParseMicroDvd(std::u16string_view text, double framesPerSecond, SubtitleList& entries)
{
    // Nearly every line of a file in this format is a cue, and none is shorter than "{1}{2}\n".
    constexpr size_t kShortestCue = 7;
    const auto lines = static_cast<size_t>(std::ranges::count(text, u'\n')) + 1;
    entries.Reserve(std::min(lines, text.size() / kShortestCue + 1));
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
        entries.Add(MakeEntry(*start, *stop, line.substr(secondBrace + 1), u"|"));
    }
    return S_OK;
}

} // namespace

SubtitleText SubtitleTextOf(std::string_view bytes)
{
    // Lines end in a line feed, a carriage return, or both, in one file alike. Returns before a
    // line feed are one line end with it, as files converted twice have them. Each run of returns
    // is looked at once, however long it is.
    std::u16string text = Decode(bytes);
    // Zeros are no letters: UTF-16 without its mark reads as UTF-8 with a zero after each letter.
    std::erase(text, u'\0');
    bool loneReturns = false, lineFeeds = false;
    size_t kept = 0;
    for (size_t at = 0; at < text.size();) {
        if (text[at] != u'\r') {
            lineFeeds |= text[at] == u'\n';
            text[kept++] = text[at++];
            continue;
        }
        const size_t end = std::min(text.find_first_not_of(u'\r', at), text.size());
        if (end < text.size() && text[end] == u'\n') {
            lineFeeds = true;
            text[kept++] = u'\n';
            at = end + 1;
            continue;
        }
        loneReturns = true;
        for (; at < end; ++at)
            text[kept++] = u'\n';
    }
    text.resize(kept);
    return {std::move(text), loneReturns && lineFeeds};
}

HRESULT ParseSrtFile(const SubtitleText& file, double, SubtitleList& entries)
{
    // The list takes the room of the cues at once. None is shorter than "0:0:0,0-->0:0:0,0\nx\n",
    // so arrows without cues around them reserve no more than real cues would.
    constexpr size_t kShortestCue = 20;
    const std::u16string_view text = file.text;
    size_t cues = 0;
    for (size_t at = text.find(u"-->"); at != text.npos; at = text.find(u"-->", at + 3))
        ++cues;
    entries.Reserve(std::min(cues, text.size() / kShortestCue));
    ParseClockCues(file, kSubRip, entries);
    return S_OK;
}

HRESULT ParseSubFile(const SubtitleText& file, double framesPerSecond, SubtitleList& entries)
{
    // MicroDVD's frames cannot be timed without a frame rate, but SubViewer's cues can.
    if (FAILED(ParseMicroDvd(file.text, framesPerSecond, entries)))
        entries.Clear();
    if (entries.Size() == 0)
        ParseClockCues(file, kSubViewer, entries);
    return entries.Size() == 0 ? E_FAIL : S_OK;
}

} // namespace zelto
