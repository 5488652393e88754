// Enumerator implements Next, Skip, Reset and Clone over a snapshot of a list, so the list may
// change meanwhile. One enumerator is used by one thread at a time.
#pragma once

#include "baseclasses/unknown.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace zelto {

// Stored keeps one entry and hands a copy to the caller with `HRESULT CopyTo(Item*) const`.
// kNoCount answers a call that asks for several items but not for their number.
template <class Interface, class Item, class Stored, HRESULT kNoCount = E_INVALIDARG>
class Enumerator : public ComObject<Interface> {
public:
    using List = std::vector<Stored>;
    // Takes the snapshot, at first and at every Reset.
    using Loader = std::function<List()>;

    explicit Enumerator(List items, size_t position = 0, Loader load = {})
        : m_load(std::move(load)), m_items(std::move(items)), m_position(position)
    {
    }

    static HRESULT Create(const List& items, Interface** result)
    {
        return Guarded([&] { return MakeObject<Enumerator>(items).CopyTo(result); });
    }

    template <std::invocable Load>
    static HRESULT Create(Load load, Interface** result)
    {
        return Guarded([&] { return MakeObject<Enumerator>(load(), 0, load).CopyTo(result); });
    }

    STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override
    {
        if (!items)
            return E_POINTER;
        if (!fetched && count > 1)
            return kNoCount;
        ULONG done = 0;
        HRESULT hr = S_OK;
        for (; done < count && m_position < m_items.size(); ++done, ++m_position) {
            hr = Guarded([&] { return m_items[m_position].CopyTo(&items[done]); });
            if (FAILED(hr))
                break;
        }
        if (fetched)
            *fetched = done;
        // The caller frees nothing after a failure, so one is only reported with nothing copied.
        if (FAILED(hr) && done == 0)
            return hr;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        const size_t left = m_items.size() - m_position;
        m_position += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override
    {
        m_position = 0;
        return Guarded([&] {
            if (m_load)
                m_items = m_load();
            return S_OK;
        });
    }

    STDMETHODIMP Clone(Interface** result) override
    {
        return Guarded(
            [&] { return MakeObject<Enumerator>(m_items, m_position, m_load).CopyTo(result); });
    }

protected:
    // Declared first, so that an owner held by the loader outlives its items.
    const Loader m_load;
    List m_items;
    size_t m_position;
};

} // namespace zelto
