#include "encoders/subtitles/engine.h"

#include "encoders/subtitles/parsers.h"
#include "platform/text.h"

#include <cwctype>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

namespace zelto {
namespace {

SubtitleParser* ParserFor(const std::filesystem::path& file)
{
    std::wstring extension = FromPath(file.extension());
    std::ranges::transform(extension, extension.begin(), std::towlower);
    if (extension == L".srt")
        return ParseSrtFile;
    return extension == L".sub" ? ParseSubFile : nullptr;
}

HRESULT ReadContent(const std::filesystem::path& file, std::string& bytes)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return E_FAIL;
    if (size > kLargestSubtitleFile)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    bytes.assign(static_cast<size_t>(size), '\0');
    return std::ifstream(file, std::ios::binary).read(bytes.data(), std::ssize(bytes)) ? S_OK
                                                                                       : E_FAIL;
}

HRESULT CheckEntry(const SubtitleEntry* entry)
{
    if (!entry)
        return E_POINTER;
    return std::ranges::count(entry->text, u'\0') > 0 ? S_OK : E_INVALIDARG;
}

LONGLONG EndOf(const SubtitleEntry& entry)
{
    constexpr LONGLONG kLast = std::numeric_limits<LONGLONG>::max();
    const bool beyond = entry.start > 0 && entry.duration > kLast - entry.start;
    return beyond ? kLast : entry.start + entry.duration;
}

// The texts of the cues on show, the latest on top: a cue that is already there stays in its place
// at the bottom. Whole texts that would not fit the entry are left out.
void StackTexts(std::span<const SubtitleEntry* const> shown, SubtitleEntry& entry)
{
    std::u16string text;
    for (auto cue = shown.rbegin(); cue != shown.rend(); ++cue) {
        std::u16string_view more((*cue)->text);
        const bool breaks = !text.empty() && text.back() != u'\n';
        if (more.empty() || text.size() + breaks + more.size() >= std::size(entry.text))
            continue;
        if (breaks)
            text += u'\n';
        text += more;
    }
    std::ranges::fill(entry.text, u'\0');
    std::ranges::copy(text, entry.text);
}

// Cues that overlap are shown together: the list becomes a run of entries that do not overlap, one
// for each stretch of time in which the same cues are on show. A cue without a duration stays as
// it is.
void SortAndStack(std::vector<SubtitleEntry>& entries)
{
    std::ranges::stable_sort(entries, {}, &SubtitleEntry::start);
    std::vector<LONGLONG> times;
    for (const SubtitleEntry& entry : entries) {
        if (entry.duration > 0)
            times.insert(times.end(), {entry.start, EndOf(entry)});
    }
    std::ranges::sort(times);
    times.erase(std::unique(times.begin(), times.end()), times.end());

    std::vector<SubtitleEntry> stacked;
    std::vector<const SubtitleEntry*> shown;
    auto next = entries.begin();
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const LONGLONG from = times[i], to = times[i + 1];
        for (; next != entries.end() && next->start <= from; ++next) {
            if (next->duration > 0)
                shown.push_back(&*next);
            else
                stacked.push_back(*next);
        }
        std::erase_if(shown, [&](const SubtitleEntry* cue) { return EndOf(*cue) <= from; });
        if (shown.empty())
            continue;
        SubtitleEntry& entry = stacked.emplace_back(*shown.front());
        entry.start = from;
        entry.duration = to - from;
        if (shown.size() > 1)
            StackTexts(shown, entry);
    }
    stacked.insert(stacked.end(), next, entries.end());
    entries = std::move(stacked);
}

} // namespace

STDMETHODIMP CSubpic::LoadFile(LPCWSTR path, double framesPerSecond)
{
    if (!path)
        return E_POINTER;
    return Guarded([&] {
        const std::filesystem::path file = ToPath(path);
        SubtitleParser* const parse = ParserFor(file);
        std::string bytes;
        RETURN_IF_FAILED(parse ? ReadContent(file, bytes) : E_FAIL);
        CAutoLock lock(m_lock);
        m_entries.clear();
        m_needsSorting = true;
        return parse(bytes, framesPerSecond, m_entries);
    });
}

STDMETHODIMP CSubpic::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // Stacking may change the count.
    RETURN_IF_FAILED(Sort());
    return SetOut(count, m_entries.size());
}

STDMETHODIMP CSubpic::AddEntry(const SubtitleEntry* entry)
{
    RETURN_IF_FAILED(CheckEntry(entry));
    return Guarded([&] {
        CAutoLock lock(m_lock);
        m_entries.push_back(*entry);
        m_needsSorting = true;
        return S_OK;
    });
}

STDMETHODIMP CSubpic::RemoveEntry(LONG index)
{
    CAutoLock lock(m_lock);
    if (!HasEntry(index))
        return E_INVALIDARG;
    m_entries.erase(m_entries.begin() + index);
    return S_OK;
}

STDMETHODIMP CSubpic::GetEntry(LONG index, SubtitleEntry* entry)
{
    if (!entry)
        return E_POINTER;
    CAutoLock lock(m_lock);
    RETURN_IF_FAILED(Sort());
    if (!HasEntry(index))
        return E_INVALIDARG;
    *entry = m_entries[index];
    return S_OK;
}

HRESULT CSubpic::Sort()
{
    if (!m_needsSorting)
        return S_OK;
    return Guarded([&] {
        SortAndStack(m_entries);
        m_needsSorting = false;
        return S_OK;
    });
}

STDMETHODIMP CSubpic::RemoveAll()
{
    CAutoLock lock(m_lock);
    m_entries.clear();
    return S_OK;
}

STDMETHODIMP CSubpic::Create(LONG width, LONG height, HFONT font)
{
    return Guarded([&] { return m_encoder.Create(width, height, font); });
}

STDMETHODIMP CSubpic::Destroy()
{
    m_encoder.Destroy();
    return S_OK;
}

STDMETHODIMP CSubpic::Encode(const SubtitleEntry* entry, LONG* size, BYTE** unit)
{
    if (!size || !unit)
        return E_POINTER;
    RETURN_IF_FAILED(CheckEntry(entry));
    std::span<BYTE> bytes;
    const HRESULT hr = Guarded([&] { return m_encoder.Render(*entry, bytes); });
    *size = static_cast<LONG>(bytes.size());
    *unit = bytes.data();
    return hr;
}

} // namespace zelto
