/*
 * Runs the wrapper filter in a graph between a test source and a recording sink, around an effect
 * whose behaviour a script sets. The effect keeps a queue of times only: an input adds entries to
 * it, an output takes one off, a discontinuity frees those held back and a flush empties it. The
 * rig puts the effect into the wrapper before anything is connected; a test then connects, runs
 * and compares the starts that the sink recorded with what the script must give.
 */
#include "core/object_param_set.h"
#include "core/param_set.h"
#include "examples/video_effect.h"
#include "tests/graph/plugin_rig.h"

#include <zelto/dmo_wrapper.h>

#include <gmock/gmock.h>

#include <deque>

namespace zelto::test {
namespace {

constexpr REFERENCE_TIME kFrame = kUnitsPerSecond / 25;

struct Script {
    int parts = 1;    // into how many outputs an input is split
    size_t delay = 0; // how many outputs are held back until the stream ends
    bool stamps = true;
    HRESULT result = S_OK;
};

// Only the times of its pictures mean anything.
class ScriptedEffect final
    : public Implements<example::VideoEffect, CObjectParamSetImpl, IZDPlugin> {
public:
    explicit ScriptedEffect(IUnknown* outer, Script script = {})
        : Implements(outer), m_script(script)
    {
    }

    STDMETHODIMP ProcessInput(DWORD, IMediaBuffer*, DWORD, REFERENCE_TIME start,
                              REFERENCE_TIME length) override
    {
        m_ending = false;
        // Two parts of a picture that starts at 0 and lasts 400'000 units start at 0 and 200'000
        // and last 200'000 each.
        for (int part = 0; part < m_script.parts; ++part)
            m_pending.push_back({start + part * length / m_script.parts, length / m_script.parts});
        return S_OK;
    }
    STDMETHODIMP ProcessOutput(DWORD, DWORD, DMO_OUTPUT_DATA_BUFFER* output, DWORD*) override
    {
        if (!HasOutput())
            return m_script.result;
        std::tie(output->rtTimestamp, output->rtTimelength) = m_pending.front();
        m_pending.pop_front();
        if (m_script.stamps)
            output->dwStatus = DMO_OUTPUT_DATA_BUFFERF_TIME | DMO_OUTPUT_DATA_BUFFERF_TIMELENGTH;
        // Asks to be called again without a new input, which is how the further parts, and at the
        // end the outputs held back, are fetched.
        if (HasOutput())
            output->dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
        return output->pBuffer->SetLength(1);
    }
    STDMETHODIMP Discontinuity(DWORD) override
    {
        m_ending = true;
        return S_OK;
    }
    STDMETHODIMP Flush() override
    {
        m_pending.clear();
        return S_OK;
    }

private:
    // With a delay of 2 the third input is the first to give an output, since 3 > 2; once the
    // stream ends the remaining two come out as well.
    bool HasOutput() const { return m_pending.size() > (m_ending ? 0 : m_script.delay); }
    void Apply(const example::Picture&, const example::Picture&) override {}
    HRESULT ApplyParamSet(IZDParamSet*, const char*) override { return S_OK; }

    const Script m_script;
    std::deque<std::pair<REFERENCE_TIME, REFERENCE_TIME>> m_pending;
    bool m_ending = false;
};

struct WrapperRig : GraphRig {
    explicit WrapperRig(Script script, Stream stream = Pictures({.count = 3}),
                        SinkOptions options = {})
        : sink(Add<RecordingSink>(std::move(options)))
    {
        stream.abortsOnFailure = false;
        source = Add<TestSource>(std::move(stream));
        Require(CreateObjectInstance(CLSID_ZDDMOWrapper, wrapper));
        Require(Query<IZDDmoWrapper>(wrapper)->SetDMO(
            MakeObject<ScriptedEffect>(nullptr, script)->NonDelegatingUnknown()));
        Add(wrapper);
    }
    void ConnectAll() { Chain({source, wrapper, sink}); }

    // In frames of the source.
    std::vector<double> Starts() const
    {
        std::vector<double> starts;
        for (const Packet& packet : sink->Packets())
            starts.push_back(static_cast<double>(packet.start.value()) / kFrame);
        return starts;
    }

    ComPtr<RecordingSink> sink;
    ComPtr<TestSource> source;
    ComPtr<IBaseFilter> wrapper;
};

TEST(DmoWrapper, DeliversEveryOutputAtItsTime)
{
    // In the last case the first output comes only with the third input and takes that one's
    // start, 2; the two that the end of the stream sets free have no input of their own and follow
    // at 3 and 4.
    const std::pair<Script, std::vector<double>> cases[] = {
        {{.stamps = false}, {0, 1, 2}},
        {{.parts = 2}, {0, 0.5, 1, 1.5, 2, 2.5}},
        {{.delay = 2, .result = S_FALSE}, {0, 1, 2}},
        // Without times of its own an output has its input's, or follows the one before.
        {{.delay = 2, .stamps = false}, {2, 3, 4}}};
    for (const auto& [script, starts] : cases) {
        WrapperRig rig(script);
        rig.ConnectAll();
        ASSERT_OK(rig.RunToCompletion());
        EXPECT_EQ(rig.Starts(), starts);
    }
}

TEST(DmoWrapper, ReportsALossOfQualityOnlyForAnInputThatGaveNothing)
{
    // With a delay of 1 the first input gets S_FALSE and no output, so the quality event comes
    // before the completion; with 0 each input gives its output and the completion is the first of
    // the two.
    for (const size_t delay : {0, 1}) {
        WrapperRig rig({.delay = delay, .result = S_FALSE});
        rig.ConnectAll();
        ASSERT_OK(rig.Run());
        LONG code = 0;
        LONG_PTR first, second;
        // Wine's GetEvent may give up before its time.
        ASSERT_TRUE(WaitUntil([&] {
            return Query<IMediaEvent>(rig.Graph())->GetEvent(&code, &first, &second, 0) == S_OK &&
                   (code == EC_QUALITY_CHANGE || code == EC_COMPLETE);
        }));
        EXPECT_EQ(code, delay ? EC_QUALITY_CHANGE : EC_COMPLETE);
    }
}

TEST(DmoWrapper, AFailureAbortsTheGraphEvenAtTheEndOfTheStream)
{
    // With 0 each input is answered without INCOMPLETE, so the failure shows only when the effect
    // is asked once more at the end; with 1 it meets the first input.
    for (const size_t delay : {0, 1}) {
        WrapperRig rig({.delay = delay, .result = E_OUTOFMEMORY});
        rig.ConnectAll();
        EXPECT_HR(rig.RunToCompletion(), E_OUTOFMEMORY);
    }
}

TEST(DmoWrapper, NothingHeldBackOutlivesASeekOrAStop)
{
    for (const bool seek : {true, false}) {
        WrapperRig rig({.delay = 1}, Pictures({.count = 4}), {.holdAfter = 1});
        rig.ConnectAll();
        ASSERT_OK(rig.Run());
        ASSERT_TRUE(WaitUntil([&] { return rig.sink->IsHolding(); }));
        LONGLONG start = 0;
        ASSERT_OK(seek ? rig.sink->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0)
                       : rig.Stop());
        rig.sink->Resume();
        ASSERT_OK(rig.RunToCompletion());
        // The first 0 was delivered before the hold, and the rest is the second pass from the
        // beginning. Had the effect kept picture 1, that one would come out ahead of the second 0.
        EXPECT_THAT(rig.Starts(), testing::ElementsAre(0, 0, 1, 2, 3));
    }
}

TEST(DmoWrapper, TakesOnlyYv12AndKeepsItsObjectWhileConnected)
{
    WrapperRig sound({}, Tone());
    EXPECT_TRUE(FAILED(sound.Connect(sound.source, sound.wrapper)));

    WrapperRig rig({}, Pictures({.subtypes = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12}}));
    rig.ConnectAll();
    EXPECT_EQ(rig.sink->Pin().CurrentMediaType().subtype, MEDIASUBTYPE_YV12);
    EXPECT_HR(Query<IZDDmoWrapper>(rig.wrapper)->ReleaseDMO(), VFW_E_ALREADY_CONNECTED);
}

TEST(DmoWrapper, AggregatesAnObjectAndNotesItsStatusInTheSettings)
{
    const RegisteredClass effect(kBrightnessClass, Create<ScriptedEffect>);
    ComPtr<IZDDmoWrapper> wrapper;
    ASSERT_OK(CreateObjectInstance(CLSID_ZDDMOWrapper, wrapper));
    const ComPtr<IZDParamSet> set = NewParamSet();
    EXPECT_HR(QueryObjectParamSet(wrapper)->SetParamSet(set, "effect"), E_NOINTERFACE);
    EXPECT_HR(wrapper->ReleaseDMO(), S_FALSE);

    ASSERT_OK(wrapper->CreateDMO(kBrightnessClass));
    // Asking the inner object's interface for the wrapper's has to lead back to the same object,
    // as COM identity demands of an aggregate.
    EXPECT_EQ(Query<IZDDmoWrapper>(Query<IMediaObject>(wrapper)), wrapper);
    ASSERT_OK(QueryObjectParamSet(wrapper)->SetParamSet(set, "effect"));
    ASSERT_OK(Query<IZDDmoStatus>(wrapper)->SetEnabled(1));
    ASSERT_OK(Query<IZDDmoStatus>(wrapper)->SetIndex(7));
    EXPECT_EQ(GetParamInt(set, "dmo.enabled", "effect"), 1);
    EXPECT_EQ(GetParamInt(set, "dmo.index", "effect"), 7);
}

} // namespace
} // namespace zelto::test
