// While a PrivateRegistry lives, this process sees an empty registry that no other process does.
#pragma once

#include "tests/support/files.h"

namespace zelto::test {

class PrivateRegistry {
public:
    PrivateRegistry();
    ~PrivateRegistry();

private:
    TempFolder m_folder;
};

} // namespace zelto::test
