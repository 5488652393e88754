// ScopeGuard runs an action when its scope ends, unless it was dismissed.
#pragma once

#include <utility>

namespace zelto {

template <class Action>
class [[nodiscard]] ScopeGuard {
public:
    ScopeGuard(Action action) : m_action(std::move(action)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard()
    {
        if (m_armed)
            m_action();
    }

    void Dismiss() { m_armed = false; }

private:
    Action m_action;
    bool m_armed = true;
};

} // namespace zelto
