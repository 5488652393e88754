/*
 * Holds a list of subtitles and renders single entries. LoadFile and AddEntry only mark the list
 * as unsorted; GetCount and GetEntry sort and stack it when they need it, so that many additions
 * in a row cost one sort. Rendering is separate: Encode works on the entry it is given and does
 * not look at the list.
 */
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
    // In lower case, so that "A.SRT" finds the same parser as "a.srt".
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
    // Checked before any memory is taken for the content.
    if (size > kLargestSubtitleFile)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    bytes.assign(static_cast<size_t>(size), '\0');
    // If the file has shrunk since its size was asked, the read comes up short and fails.
    return std::ifstream(file, std::ios::binary).read(bytes.data(), std::ssize(bytes)) ? S_OK
                                                                                       : E_FAIL;
}

HRESULT CheckEntry(const SubtitleEntry* entry)
{
    if (!entry)
        return E_POINTER;
    // The array must hold a zero somewhere, or the text would have no end.
    return std::ranges::count(entry->text, u'\0') > 0 ? S_OK : E_INVALIDARG;
}

} // namespace

STDMETHODIMP CSubpic::LoadFile(LPCWSTR path, double framesPerSecond)
{
    if (!path)
        return E_POINTER;
    return Guarded([&] {
        const std::filesystem::path file = ToPath(path);
        SubtitleParser* const parse = ParserFor(file);
        SubtitleText text;
        {
            // In a scope of its own, so that the raw bytes are freed before the entries are made.
            std::string bytes;
            RETURN_IF_FAILED(parse ? ReadContent(file, bytes) : E_FAIL);
            text = SubtitleTextOf(bytes);
        }
        // Taken only now, so that other threads do not wait for the disk. Up to here a failure
        // leaves the old list as it was.
        CAutoLock lock(m_lock);
        m_entries.Clear();
        // Set before parsing, since a parser that fails halfway may leave entries behind.
        m_needsSorting = true;
        return parse(text, framesPerSecond, m_entries);
    });
}

STDMETHODIMP CSubpic::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // Stacking may change the count.
    RETURN_IF_FAILED(Sort());
    return SetOut(count, m_entries.Size());
}

STDMETHODIMP CSubpic::AddEntry(const SubtitleEntry* entry)
{
    RETURN_IF_FAILED(CheckEntry(entry));
    return Guarded([&] {
        CAutoLock lock(m_lock);
        m_entries.Add(*entry);
        m_needsSorting = true;
        return S_OK;
    });
}

STDMETHODIMP CSubpic::RemoveEntry(LONG index)
{
    return Guarded([&] {
        CAutoLock lock(m_lock);
        if (!HasEntry(index))
            return E_INVALIDARG;
        m_entries.Remove(static_cast<size_t>(index));
        return S_OK;
    });
}

STDMETHODIMP CSubpic::GetEntry(LONG index, SubtitleEntry* entry)
{
    if (!entry)
        return E_POINTER;
    return Guarded([&] {
        CAutoLock lock(m_lock);
        RETURN_IF_FAILED(Sort());
        if (!HasEntry(index))
            return E_INVALIDARG;
        *entry = m_entries.At(static_cast<size_t>(index));
        return S_OK;
    });
}

HRESULT CSubpic::Sort()
{
    if (!m_needsSorting)
        return S_OK;
    return Guarded([&] {
        m_entries.SortAndStack();
        // Not reached if sorting throws, so the next call tries again.
        m_needsSorting = false;
        return S_OK;
    });
}

STDMETHODIMP CSubpic::RemoveAll()
{
    CAutoLock lock(m_lock);
    m_entries.Clear();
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
    // Starts empty, so a failure that leaves it alone gives the caller size 0 and a null pointer.
    std::span<BYTE> bytes;
    const HRESULT hr = Guarded([&] { return m_encoder.Render(*entry, bytes); });
    *size = static_cast<LONG>(bytes.size());
    *unit = bytes.data();
    return hr;
}

} // namespace zelto
