// How tests start zelto-encode: from the machine's own shell, so under Wine too.
#pragma once

#include "platform/module.h"
#include "tests/host/clips.h"

namespace zelto::test {

inline Command Program()
{
    return {ZELTO_LAUNCHER, ThisModulePath().replace_filename(ZELTO_ENCODE)};
}

inline const Command kSmall = Words("--set resizer.0:video.size.width=160 "
                                    "--set resizer.0:video.size.height=120");

} // namespace zelto::test
