// The debug log. It is off unless the "Debug." settings switch it on; any thread may write to it.
//
//     kMuxerLog.Progress("CMpeg4Mux::Stop");
//     return kMuxerLog.Fail(E_INVALIDARG, "Track %d has no format", index);
//     RETURN_IF_FAILED(kMuxerLog.Check(Open(), "CMpeg4Mux::Pause: FAILED - %s"));
#pragma once

#include "core/hresult_text.h"
#include "core/text_format.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace zelto {

enum class TraceLevel { Error = 1, Warning = 2, Progress = 3 };

class CDebugLog {
public:
    CDebugLog() { ReadSettings(); }
    ~CDebugLog() { Flush(); }

    /// The module's log. It reads its settings once, when the module is loaded.
    static CDebugLog& Instance();

    void ReadSettings();
    bool Records(TraceLevel level) const { return static_cast<int>(level) <= m_level; }
    /// Writes the entry at once, unless "Debug.Cache" keeps it for the next Flush.
    void Add(std::string_view text, int component, TraceLevel level);
    void Flush() noexcept;

private:
    void WriteFile(const std::vector<std::string>& entries) const;

    std::atomic<int> m_level = 0; // 0 while the log is off
    std::mutex m_mutex;           // guards all below, and the file
    bool m_enabled = false;
    bool m_cache = false;
    bool m_compact = false;
    std::uintmax_t m_sizeLimit = 0;
    std::wstring m_path;
    std::vector<std::string> m_entries;
};

/// One component's way into the log. Formats are those of Format; nothing here throws.
struct ComponentLog {
    int id;

    template <class... Args>
    void TraceMessage(TraceLevel level, FormatString<Args...> format,
                      const Args&... args) const noexcept
    try {
        if (CDebugLog& log = CDebugLog::Instance(); log.Records(level))
            log.Add(Format(format, args...), id, level);
    } catch (const std::exception&) {
        // Without memory the line is lost; the caller's work goes on.
    }

    template <class... Args>
    void Error(FormatString<Args...> format, const Args&... args) const
    {
        TraceMessage(TraceLevel::Error, format, args...);
    }
    template <class... Args>
    void Warning(FormatString<Args...> format, const Args&... args) const
    {
        TraceMessage(TraceLevel::Warning, format, args...);
    }
    template <class... Args>
    void Progress(FormatString<Args...> format, const Args&... args) const
    {
        TraceMessage(TraceLevel::Progress, format, args...);
    }

    /// Logs an error and returns `hr`.
    template <class... Args>
    HRESULT Fail(HRESULT hr, FormatString<Args...> format, const Args&... args) const
    {
        Error(format, args...);
        return hr;
    }

    /// Returns `hr`; a failure is logged first, with its name for the format's one "%s".
    HRESULT Check(HRESULT hr, FormatString<std::string> format) const noexcept;
};

inline constexpr ComponentLog kMpeg4EncoderLog{2};
inline constexpr ComponentLog kAvcEncoderLog{5};
inline constexpr ComponentLog kMuxerLog{10};
inline constexpr ComponentLog kWatermarkLog{16};
inline constexpr ComponentLog kDmoWrapperLog{17};
inline constexpr ComponentLog kPluginLoaderLog{18};
inline constexpr ComponentLog kPluginProxyLog{19};
inline constexpr ComponentLog kGraphBuilderLog{22};
inline constexpr ComponentLog kProfileLog{23};
inline constexpr ComponentLog kParamSetLog{24};
inline constexpr ComponentLog kMediaTypeAdjustmentLog{26};
inline constexpr ComponentLog kPreviewLog{29};
inline constexpr ComponentLog kNvidiaEncoderLog{34};
inline constexpr ComponentLog kResizerProxyLog{35};
inline constexpr ComponentLog kAtiProxyLog{40};
inline constexpr ComponentLog kIntelEncoderLog{41};
inline constexpr ComponentLog kMftProbeLog{43};
inline constexpr ComponentLog kRendererLog{45};

} // namespace zelto
