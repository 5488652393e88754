// ProfileWriter puts tables of settings into the parameter set of one profile. A failed write
// throws HError; a write that one of the set's locks refuses is passed over.
#pragma once

#include "core/filter_roles.h"
#include "profiles/setting.h"

#include <zelto/param_set.h>

namespace zelto::profiles {

inline constexpr char kDefaultObject[] = "";
inline constexpr char kConstraintsObject[] = "constraints";

struct StreamCounts {
    ULONG video;
    ULONG audio;
};

/// Both ends are allowed.
struct Range {
    ULONG min;
    ULONG max;
};

/// Pages of the host's, each named by the first group of its CLSID.
using PropertyPages = std::initializer_list<ULONG>;

class ProfileWriter {
public:
    ProfileWriter(IZDParamSet& set, StreamCounts streams) : m_set(set), m_streams(streams) {}

    StreamCounts Streams() const { return m_streams; }

    void Write(ParamName object, Settings settings);
    /// Writes KEY.min and KEY.max, unless the range is all zero: left out of its row.
    void WriteRange(ParamName object, const char* key, Range range);
    void WritePropertyPages(ParamName object, PropertyPages pages);
    /// Appends each value to the IZDEnum list that its key names.
    void Append(ParamName object, Settings items);

private:
    IZDParamSet& m_set;
    StreamCounts m_streams;
};

} // namespace zelto::profiles
