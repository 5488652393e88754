// Descriptions of codecs that several kinds of profile share.
#pragma once

namespace zelto {

inline constexpr char kMpeg4SimpleProfileName[] = "MPEG4 - Simple Profile";
inline constexpr char kMpeg4AdvancedSimpleProfileName[] = "MPEG4 - Advanced Simple Profile";

} // namespace zelto
