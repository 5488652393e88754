// Lets a test say what the machine is like. It reaches the code that the test links statically.
#pragma once

#include <utility>

namespace zelto {

/// Holds until the object goes. The tag keeps apart two facts of one type.
template <class Fact, class Tag = Fact>
class Pretence {
public:
    explicit Pretence(Fact fact) : m_fact(fact), m_previous(std::exchange(m_current, &m_fact)) {}
    Pretence(const Pretence&) = delete;
    Pretence& operator=(const Pretence&) = delete;
    ~Pretence() { m_current = m_previous; }

    /// Null outside tests.
    static const Fact* Current() { return m_current; }

private:
    static inline const Fact* m_current = nullptr;
    const Fact m_fact;
    const Fact* const m_previous;
};

} // namespace zelto
