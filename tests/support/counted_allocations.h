// Counts the bytes that the process allocates with operator new. Linking it replaces the operator
// for the whole program, which should then hold only the tests that measure memory.
#pragma once

#include <cstdint>

namespace zelto::test {

/// The bytes in use now, which become the peak from which PeakBytes counts.
int64_t StartPeak();
/// The most bytes in use at once since the last StartPeak.
int64_t PeakBytes();

/// While it lives, allocations beyond the bytes in use when it was made fail, as if memory had run
/// out.
class AllocationLimit {
public:
    AllocationLimit();
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int64_t m_before;
};

} // namespace zelto::test
