// CSubpic is the subtitle engine. Its list may be used on any thread; rendering takes no lock.
#pragma once

#include "baseclasses/critical_section.h"
#include "core/version.h"
#include "encoders/subtitles/renderer.h"
#include "encoders/subtitles/subtitle_list.h"

#include <utility>

namespace zelto {

class CSubpic : public ComObject<Chain<ISubpic, ISubtitle>, CVersionImpl<1, 0, 0, 0>> {
public:
    using ComObject::ComObject;

    STDMETHODIMP LoadFile(LPCWSTR path, double framesPerSecond) override;
    STDMETHODIMP GetCount(LONG* count) override;
    STDMETHODIMP AddEntry(const SubtitleEntry* entry) override;
    STDMETHODIMP RemoveEntry(LONG index) override;
    STDMETHODIMP GetEntry(LONG index, SubtitleEntry* entry) override;
    STDMETHODIMP RemoveAll() override;

    STDMETHODIMP Create(LONG width, LONG height, HFONT font) override;
    STDMETHODIMP Destroy() override;
    STDMETHODIMP Encode(const SubtitleEntry* entry, LONG* size, BYTE** unit) override;

private:
    bool HasEntry(LONG index) const { return index >= 0 && std::cmp_less(index, m_entries.Size()); }
    // Under the lock.
    HRESULT Sort();

    CSubPicEncoder m_encoder;
    CCritSec m_lock; // guards what follows
    SubtitleList m_entries;
    bool m_needsSorting = false;
};

} // namespace zelto
