// The encoding sink in a host's graph, with the companion's filters. It encodes small pictures.
#pragma once

#include "core/object_table.h"
#include "tests/graph/settings_text.h"
#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"

#include <zelto/built_in_profiles.h>
#include <zelto/profile.h>
#include <zelto/renderer.h>

namespace zelto::test {

// Sets up a host graph around one encoding sink. A profile is created, cut down to small pictures
// and handed to the sink, encoding is switched on, an output file is named and the sink joins the
// graph. Feed then brings in the sources. Later calls of Set change the same profile object that
// the sink was given.
inline ComPtr<IBaseFilter> NewSink()
{
    ComPtr<IBaseFilter> sink;
    Require(CreateObjectInstance(CLSID_ZDRenderer, sink));
    return sink;
}

inline constexpr char kSmallPictures[] = "resizer.0:video.size.width=64 video.size.height=48";

struct SinkRig {
    explicit SinkRig(REFGUID profileId = kZDStandardProfile)
    {
        ComPtr<IZDEnumProfiles> profiles;
        Require(CreateObjectInstance(CLSID_ZDEnumProfiles, profiles));
        Require(profiles->CreateProfile(profileId, profile.Put()));
        Set(kSmallPictures);
        Require(Query<IZDProfileExchange>(sink)->SetProfile(profile));
        Require(renderer->SetPreviewOnly(FALSE));
        WriteTo(file);
        graph.Add(sink);
    }

    void Set(const std::string& settings) { WriteSettings(ParamSetOf(profile), settings); }
    void WriteTo(const std::filesystem::path& path)
    {
        Require(Query<IFileSinkFilter>(sink)->SetFileName(FromPath(path).c_str(), nullptr));
    }

    // Adds a source with these streams and connects them all.
    ComPtr<TestSource> Feed(std::vector<Stream> streams)
    {
        const auto source = graph.Add<TestSource>(std::move(streams));
        // Each successful round leaves one free output pin fewer, so the loop ends when the source
        // has none left.
        while (FreePin(source, PINDIR_OUTPUT))
            Require(graph.Connect(source, sink));
        return source;
    }

    ComPtr<IPin> Pin(int index) const { return PinsOf(sink, PINDIR_INPUT).at(index); }

    // Members are destroyed in reverse order, so the graph and the sink go before the folder that
    // holds their file, and the companion goes last.
    const LoadedCompanion companion;
    const TempFolder folder;
    const std::filesystem::path file = folder / "out.mp4";
    GraphRig graph;
    ComPtr<IZDProfile> profile;
    const ComPtr<IBaseFilter> sink = NewSink();
    const ComPtr<IZDRenderer> renderer = Query<IZDRenderer>(sink);
    const ComPtr<IMediaSeeking> seeking = Query<IMediaSeeking>(sink);
};

} // namespace zelto::test
