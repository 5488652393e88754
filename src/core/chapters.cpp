/*
 * Keeps a list of chapters sorted by time, and loads it from or saves it to a parameter set.
 * SetParamSet replaces the list with what the set holds; later edits change the list alone, until
 * GetParamSet writes it back. The mutex covers the list but not the held set or its object name.
 * ReadList fills the list through the public methods, which lock for themselves, so it must be
 * called without the lock.
 */
#include "core/chapters.h"

#include "core/params.h"

#include <algorithm>

namespace zelto {
namespace {

constexpr char kCountKey[] = "chapters.count";
constexpr char kTextKey[] = "chapter.text";
constexpr char kTimeKey[] = "chapter.time";

// The count may come from a file, and every read of a missing key adds one to the set. So reading
// ends after this many chapters that the set knows nothing of, whatever the count says.
constexpr int kMostMissingChapters = 32;

// A null `out` means that the caller does not want the name, and counts as success. Otherwise the
// caller gets a copy of its own, so later edits of the list cannot touch it.
HRESULT CopyName(const Bstr& name, BSTR* out)
{
    return out ? Guarded([&] { return SetOut(out, Bstr(name).Detach()); }) : S_OK;
}

} // namespace

STDMETHODIMP CChapters::GetCount(LONG* count)
{
    const std::lock_guard lock(m_mutex);
    return SetOut(count, m_chapters.size());
}

STDMETHODIMP CChapters::GetChapter(LONG index, LONGLONG* time, BSTR* name)
{
    if (!time)
        return E_POINTER;
    const std::lock_guard lock(m_mutex);
    if (index < 0 || index >= std::ssize(m_chapters))
        return E_INVALIDARG;
    *time = m_chapters[index].time;
    // The time is already stored here, so it stays set even if copying the name fails.
    return CopyName(m_chapters[index].name, name);
}

// Finds the first chapter from `start` up to but not including `stop`. A chapter at 500 is missed
// by 400 to 500 and found by 500 to 600, so back-to-back spans report it once.
STDMETHODIMP CChapters::FindChapter(LONGLONG start, LONGLONG stop, BSTR* name)
{
    const std::lock_guard lock(m_mutex);
    const auto first = std::ranges::lower_bound(m_chapters, start, {}, &Chapter::time);
    return first != m_chapters.end() && first->time < stop ? CopyName(first->name, name) : S_FALSE;
}

STDMETHODIMP CChapters::SetChapter(LONGLONG time, BSTR name)
{
    return Guarded([&] {
        // The name is copied before the lock is taken, which keeps that work out of the way of a
        // searching thread.
        Chapter chapter{time, name ? Bstr(name) : Bstr()};
        const std::lock_guard lock(m_mutex);
        // The binary searches need ascending, distinct times. So a chapter at a time already in
        // the list replaces the old one, and any other goes in before the first later one.
        const auto place = std::ranges::lower_bound(m_chapters, time, {}, &Chapter::time);
        if (place != m_chapters.end() && place->time == time)
            *place = std::move(chapter);
        else
            m_chapters.insert(place, std::move(chapter));
        return S_OK;
    });
}

STDMETHODIMP CChapters::RemoveChapter(LONG index)
{
    const std::lock_guard lock(m_mutex);
    if (index < 0 || index >= std::ssize(m_chapters))
        return E_INVALIDARG;
    m_chapters.erase(m_chapters.begin() + index);
    return S_OK;
}

STDMETHODIMP CChapters::RemoveAll()
{
    const std::lock_guard lock(m_mutex);
    m_chapters.clear();
    return S_OK;
}

STDMETHODIMP CChapters::SetParamSet(IZDParamSet* set, const char* object)
{
    m_set = set;
    if (!set)
        return S_FALSE;
    return Guarded([&] {
        m_object = object ? object : "chapters";
        return ReadList();
    });
}

STDMETHODIMP CChapters::GetParamSet(IZDParamSet** set, const char*)
{
    // Clears the caller's pointer first, so that it is null if a later step fails.
    RETURN_IF_FAILED(SetOut(set, nullptr));
    if (!m_set)
        return E_POINTER;
    RETURN_IF_FAILED(Guarded([&] { return WriteList(); }));
    return m_set.CopyTo(set);
}

HRESULT CChapters::ReadList()
{
    RemoveAll();
    const ULONG count = GetParamUI4(m_set, kCountKey, m_object);
    int missing = 0;
    for (ULONG index = 0; index < count && missing < kMostMissingChapters; ++index) {
        Variant name = GetParamVariant(m_set, MakeIndexedName(kTextKey, index), m_object);
        Variant time = GetParamVariant(m_set, MakeIndexedName(kTimeKey, index), m_object);
        // Must come before the conversions below, which change the types that it tests. It adds
        // one only if both values are missing; a chapter without a name still counts as found.
        missing += name.vt == VT_EMPTY && time.vt == VT_EMPTY;
        const bool named = name.vt != VT_EMPTY && SUCCEEDED(name.ChangeType(VT_BSTR));
        // A time that cannot be converted ends the reading, but the chapters read so far stay in
        // the list.
        RETURN_IF_FAILED(time.ChangeType(VT_I8));
        RETURN_IF_FAILED(SetChapter(time.llVal, named ? name.bstrVal : nullptr));
    }
    return S_OK;
}

// Entries of a longer list saved earlier are not removed from the set; the new count keeps
// ReadList from reaching them. The lock is held during the calls to the set, so the set must not
// call back into this list.
HRESULT CChapters::WriteList()
{
    const std::lock_guard lock(m_mutex);
    RETURN_IF_FAILED(
        SetParamUI4(m_set, static_cast<ULONG>(m_chapters.size()), kCountKey, m_object));
    for (int index = 0; const auto& [time, name] : m_chapters) {
        RETURN_IF_FAILED(
            SetParamString(m_set, name.View(), MakeIndexedName(kTextKey, index), m_object));
        RETURN_IF_FAILED(
            SetParamVariant(m_set, Variant(time), MakeIndexedName(kTimeKey, index), m_object));
        ++index;
    }
    return S_OK;
}

} // namespace zelto
