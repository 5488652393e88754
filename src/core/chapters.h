// The chapter list; <zelto/chapters.h> has its contract. The list has a lock, so a streaming thread
// may search it while a host edits it. The parameter set is for one thread at a time.
#pragma once

#include "baseclasses/bstr.h"
#include "core/version.h"

#include <zelto/chapters.h>
#include <zelto/param_set.h>

#include <mutex>
#include <string>
#include <vector>

namespace zelto {

class CChapters final : public ComObject<IZDChapters, IZDObjectParamSet, CVersionImpl<1, 0, 0, 1>> {
public:
    using ComObject::ComObject;

    STDMETHODIMP GetCount(LONG* count) override;
    STDMETHODIMP GetChapter(LONG index, LONGLONG* time, BSTR* name) override;
    STDMETHODIMP FindChapter(LONGLONG start, LONGLONG stop, BSTR* name) override;
    STDMETHODIMP SetChapter(LONGLONG time, BSTR name) override;
    STDMETHODIMP RemoveChapter(LONG index) override;
    STDMETHODIMP RemoveAll() override;

    /// A null set lets go of the held one, keeps the list and gives S_FALSE.
    STDMETHODIMP SetParamSet(IZDParamSet* set, const char* object) override;
    STDMETHODIMP GetParamSet(IZDParamSet** set, const char* object) override;

private:
    struct Chapter {
        LONGLONG time;
        Bstr name; // may be null
    };

    HRESULT ReadList();
    HRESULT WriteList();

    std::mutex m_mutex;
    std::vector<Chapter> m_chapters; // by ascending time, no two alike
    ComPtr<IZDParamSet> m_set;
    std::string m_object;
};

} // namespace zelto
