/*
 * Points an environment variable at a path in the object's own temporary folder, and unsets it
 * before that folder is removed.
 */
#include "tests/support/private_registry.h"

#include <cstdlib>

namespace zelto::test {
namespace {

constexpr char kVariable[] = "ZELTO_REGISTRY";

} // namespace

PrivateRegistry::PrivateRegistry()
{
    setenv(kVariable, (m_folder / "registry").c_str(), true);
}

PrivateRegistry::~PrivateRegistry()
{
    unsetenv(kVariable);
}

} // namespace zelto::test
