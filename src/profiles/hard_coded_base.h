// iHardCodedBase is the root of the classes that write the built-in profiles. An override calls
// its base and then writes its own keys: the last write to a key wins. The classes have no state,
// so any thread may use them.
#pragma once

#include "core/filter_roles.h"
#include "core/two_pass_file.h"
#include "profiles/profile_writer.h"

namespace zelto::profiles {

class iHardCodedBase {
public:
    /// Writes the whole profile. After a failure the set holds a part of it and is of no use.
    HRESULT Apply(IZDParamSet* set, StreamCounts streams) const;

    virtual void WriteGeneralSettings(ProfileWriter& out) const;
    virtual void WriteConstraints(ProfileWriter& out) const;
    virtual void WriteMuxerSettings(ProfileWriter& out) const;
    virtual void WriteAudioDefaults(ProfileWriter& out, ULONG stream) const;
    virtual void WriteVideoDefaults(ProfileWriter& out, ULONG stream) const;
    virtual void WriteFilterGraph(ProfileWriter& out) const;
    virtual void WriteChapters(ProfileWriter& out) const;

protected:
    ~iHardCodedBase() = default;
};

/// Offers the rate-control modes below `count`. Items of a longer list stay behind the count.
void WriteRateControlModes(ProfileWriter& out, ULONG count);

} // namespace zelto::profiles
