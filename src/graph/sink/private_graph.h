// The graph in which the sink encodes: built for one run, and thrown away after it. The sink calls
// it from one state change at a time; Graph may be called on any thread.
#pragma once

#include "graph/sink/input_pin.h"
#include "graph/sink/message_window.h"

#include <chrono>
#include <span>
#include <thread>

namespace zelto {

class CZeltoDigitalGraph {
public:
    struct Input {
        ComPtr<CZeltoDigitalInputPin> pin;
        /// Among all pins of the sink.
        int index;
    };

    /// The end of a run is reported to the graph of `renderer`.
    explicit CZeltoDigitalGraph(CBaseFilter& renderer);

    /// Builds a stopped graph and attaches the pins to it. After a failure there is none.
    HRESULT BuildGraph(std::span<const Input> inputs, IZDProfile* profile, LPCWSTR fileName,
                       bool previewOnly);
    /// These two give E_POINTER without a graph.
    HRESULT PauseGraph() { return Control(&IMediaControl::Pause); }
    HRESULT RunGraph() { return Control(&IMediaControl::Run); }
    /// Ends every stream that upstream has not ended, and lets the graph run until it has written
    /// all that its filters hold, for `limit` at most. S_OK at once when upstream had ended every
    /// stream; otherwise the outcome of the run: S_OK, the failure that aborted it, or
    /// VFW_E_TIMEOUT. The ends go on threads of their own, which DestroyGraph sends home, so an end
    /// still under way at the limit is cut short there. The graph reports nothing of this to the
    /// host's graph.
    HRESULT FinishStreams(std::chrono::milliseconds limit);
    /// Stops the graph, which finishes the file and ends the calls still inside it, and lets go of
    /// it whatever comes of that. Only a failure to stop is passed on.
    HRESULT DestroyGraph();

    ComPtr<IGraphBuilder> Graph();

private:
    HRESULT Control(decltype(&IMediaControl::Run) change);
    HRESULT WaitForCompletion(std::chrono::steady_clock::time_point deadline);
    void EndStream(CZeltoDigitalInputPin& pin, std::chrono::steady_clock::time_point deadline);
    void OnGraphEvent();

    CBaseFilter& m_renderer;
    // Counted, so that a pin disconnected during the run stays until the graph lets go of it.
    std::vector<ComPtr<CZeltoDigitalInputPin>> m_attached;
    std::mutex m_graphLock;
    ComPtr<IGraphBuilder> m_graph;
    bool m_finishing = false;           // its events are the sink's own; guarded by m_graphLock
    std::vector<std::thread> m_endings; // of FinishStreams, until DestroyGraph
    MessageWindow m_window;             // last, so that its calls end first
};

} // namespace zelto
