// x264 keeps its two-pass statistics in two files that it opens by name. This gives it a private
// folder for them, and carries both as one stream through the kit's callbacks.
#pragma once

#include <zelto/foreign/avc_kit.h>

#include <filesystem>
#include <string>

namespace zelto::companion {

class AvcStatisticsFolder {
public:
    explicit AvcStatisticsFolder(const EAVC_Statistics& callbacks);
    AvcStatisticsFolder(const AvcStatisticsFolder&) = delete;
    ~AvcStatisticsFolder();

    /// The name to give x264, in UTF-8.
    char* Name() { return m_name.data(); }

    void Export() const;
    void Import() const;
    /// How many pictures the imported statistics plan for.
    std::size_t Pictures() const;

private:
    const EAVC_Statistics m_callbacks;
    std::filesystem::path m_folder;
    std::string m_name;
};

} // namespace zelto::companion
