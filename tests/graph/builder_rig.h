// A graph builder with a built-in profile, a graph, and the companion's filters.
#pragma once

#include "core/object_table.h"
#include "core/settings.h"
#include "core/trace.h"
#include "tests/core/recorded_log.h"
#include "tests/graph/settings_text.h"
#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"
#include "tests/support/private_registry.h"

#include <zelto/classes.h>
#include <zelto/graph_builder.h>
#include <zelto/profile.h>

namespace zelto::test {

ZELTO_CLSID(kStandardMpeg4, 50000004);
ZELTO_CLSID(kStandardAvc, 60000004);

struct BuilderRig {
    // Leaves the builder with all that it needs to render: a profile, a graph and a file name. A
    // test that wants one of them absent replaces the builder.
    explicit BuilderRig(REFGUID profileId)
    {
        ComPtr<IZDEnumProfiles> profiles;
        Require(CreateObjectInstance(CLSID_ZDEnumProfiles, profiles));
        Require(profiles->CreateProfile(profileId, profile.Put()));
        Require(CreateObjectInstance(CLSID_ZDGraphBuilder, builder));
        Require(builder->SetProfile(profile));
        Require(builder->SetFilterGraph(graph.Graph()));
        Require(builder->SetFileName(FromPath(file).c_str()));
    }

    // Writes into the profile's own parameter set, so settings belong before the Render that is to
    // follow them.
    void Set(const std::string& settings) { WriteSettings(ParamSetOf(profile), settings); }

    // Adds a source and gives its pins, for Render.
    std::vector<ZDRenderPin> Source(std::vector<Stream> streams)
    {
        const auto source = MakeObject<TestSource>(std::move(streams));
        graph.Add(source, L"source");
        std::vector<ZDRenderPin> entries;
        // Sets the pin and leaves the other fields empty; a test that wants its own preview fills
        // in previewFilter.
        for (const ComPtr<IPin>& pin : PinsOf(source, PINDIR_OUTPUT))
            entries.push_back({pin});
        return entries;
    }
    HRESULT Render(const std::vector<ZDRenderPin>& entries, BOOL previewOnly = FALSE)
    {
        return builder->render_graph_ex(entries.data(), static_cast<int>(entries.size()),
                                        previewOnly);
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // builder, profile and graph let go of their filters before the folder and the companion go.
    // The file path is also built from the folder, which must exist by then.
    const LoadedCompanion companion;
    const TempFolder folder;
    const std::filesystem::path file = folder / "out.mp4";
    GraphRig graph;
    ComPtr<IZDProfile> profile;
    ComPtr<IZDGraphBuilder> builder;
};

} // namespace zelto::test
