// The input pins of a filter that takes any number of streams: "Input0", "Input1" and so on. Each
// new connection adds a free pin, and a free one beside another goes away when the last outside
// reference to it does.
//
// Any thread may look at the pool. Pins are removed only under the filter's state lock, so indexes
// and plain pointers hold while that is held, and for as long as a pin is connected. A pin that is
// to be used after the lock is let go needs a reference of its own: one held keeps it in the pool.
#pragma once

#include "baseclasses/input_pin.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace zelto {

/// Pins are made as `Pin(owner, name)`, where the owner is their filter. Pin must not be final.
template <class Pin, class Owner>
class InputPinPool {
public:
    explicit InputPinPool(Owner& owner) : m_owner(owner) { AddPin(); }

    int Count() const
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_pins.size());
    }

    /// Null for an index out of range.
    Pin* At(int index) const
    {
        const std::lock_guard lock(m_mutex);
        return index >= 0 && index < std::ssize(m_pins) ? m_pins[index].get() : nullptr;
    }

    std::vector<Pin*> Connected() const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<Pin*> connected;
        for (const auto& pin : m_pins) {
            if (pin->IsConnected())
                connected.push_back(pin.get());
        }
        return connected;
    }

private:
    class PooledPin final : public Pin {
    public:
        PooledPin(InputPinPool& pool, std::wstring name)
            : Pin(pool.m_owner, std::move(name)), m_pool(pool)
        {
        }

        bool IsUnused() const { return m_outsideReferences == 0 && !this->IsConnected(); }

        ULONG NonDelegatingAddRef() override
        {
            ++m_outsideReferences;
            return Pin::NonDelegatingAddRef();
        }

        ULONG NonDelegatingRelease() override
        {
            // Once the count has fallen, any thread may delete this pin.
            InputPinPool& pool = m_pool;
            if (--m_outsideReferences == 0)
                pool.RemoveIfSurplus(this);
            return pool.m_owner.Release();
        }

        STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override
        {
            const bool wasConnected = this->IsConnected();
            RETURN_IF_FAILED(Pin::ReceiveConnection(connector, type));
            return wasConnected ? S_OK : Guarded([&] {
                m_pool.AddPin();
                return S_OK;
            });
        }

    private:
        InputPinPool& m_pool;
        std::atomic<ULONG> m_outsideReferences = 0;
    };

    auto CountFree() const
    {
        return std::ranges::count_if(m_pins, [](const auto& pin) { return !pin->IsConnected(); });
    }

    void AddPin()
    {
        const std::lock_guard lock(m_mutex);
        m_pins.push_back(
            std::make_unique<PooledPin>(*this, L"Input" + std::to_wstring(m_nextNumber++)));
    }

    // A connected pin is referenced by its peer, so streaming never gets here.
    void RemoveIfSurplus(const PooledPin* pin)
    {
        std::unique_ptr<PooledPin> removed;
        const CAutoLock stateLock(m_owner.StateLock());
        const std::lock_guard lock(m_mutex);
        const auto found = std::ranges::find(m_pins, pin, &std::unique_ptr<PooledPin>::get);
        if (found == m_pins.end() || !pin->IsUnused() || CountFree() < 2)
            return;
        removed = std::move(*found);
        m_pins.erase(found);
    }

    Owner& m_owner;
    mutable std::mutex m_mutex; // guards what follows; taken last
    std::vector<std::unique_ptr<PooledPin>> m_pins;
    unsigned m_nextNumber = 0;
};

} // namespace zelto
