// Finding a built-in profile and fitting it to a job. Failures throw.
#pragma once

#include "baseclasses/variant.h"
#include "host/file_source.h"
#include "host/options.h"

#include <zelto/profile.h>

namespace zelto::host {

/// Values of IZDProfile::SetRateCtrl.
constexpr int kFirstPass = 3;
constexpr int kSecondPass = 4;

/// A line for each built-in profile: its ID, its name and its video encoder.
std::string ListProfiles();

/// By ID or by name, in any case. A name that several profiles share is bad usage (UsageError),
/// as is one that none has. The empty name gives the default.
ComPtr<IZDProfile> FindProfile(const std::string& nameOrId);

std::string NameOf(IZDProfile* profile);
std::string VideoEncoderOf(IZDProfile* profile);
bool AllowsTwoPasses(IZDProfile* profile);
/// Whether the profile writes its file with the system's own muxer, which takes subpictures.
bool HasOwnMuxer(IZDProfile* profile);
/// For each of the profile's audio streams.
std::vector<FileSource::AudioSubtypes> AudioSubtypesOf(IZDProfile* profile);

/// A value of one of the profile's objects; empty for a key that the object lacks.
Variant ValueOf(IZDProfile* profile, const std::string& object, const std::string& key);

/// Puts the software encoder in the place of a hardware encoder that cannot run here, and then
/// says which it passed over and why, as the system object gives the reason.
std::string FitToMachine(IZDProfile* profile);

/// A key that exists keeps its type. A new one is a number if it reads as one, or else a text, and
/// gives a warning that names the keys nearest to it, unless it is an entry of one of the object's
/// lists; otherwise the warning is empty. An object that the profile lacks, a value that the key
/// cannot take and a key that the profile does not let be set are bad usage (UsageError).
std::string Apply(IZDProfile* profile, const Setting& setting);

/// Once every setting is in, a warning for each that is an entry of one of its object's lists
/// whose number is not below the list's count, so that the list leaves it out; it names the count.
std::vector<std::string> EntriesPastTheirCount(IZDProfile* profile,
                                               std::span<const Setting> settings);

/// A line for each plug-in that the profile names for one of the source's streams and that the
/// builder will leave out, because no installed plug-in has its class or, for one named by its
/// path alone, lies at that path; where a module is at the path, the line says why the loader
/// passes it over.
std::vector<std::string> PluginsLeftOut(IZDProfile* profile, const FileSource& source);

/// The size of the file that a fit plans for, and why it is well below the size asked for, or
/// nothing when it is not.
struct SizePlan {
    LONGLONG bytes = 0;
    std::string held;
};

/// The calculator leaves a little room for the encoders' rate control; more than 3% means that
/// something else held the size.
bool IsWellBelow(LONGLONG size, LONGLONG aim);

/// Has the calculator choose bit rates and picture size. A size below the smallest that it plans
/// for is bad usage (UsageError), which names that size.
SizePlan FitToSize(IZDProfile* profile, const FileSource& source, LONGLONG bytes);

/// After a first pass that coded every stream but the video into `besideVideo` bytes, gives the
/// video the share of the size that the others leave, less the room for rate control that the
/// calculator leaves, within the profile's limits, at the picture planned.
SizePlan RefitToFirstPass(IZDProfile* profile, const FileSource& source, LONGLONG bytes,
                          LONGLONG besideVideo);

/// What the sink does by itself: names the tracks' languages, and derives those values that the
/// profile takes from the source.
void PrepareForBuilder(IZDProfile* profile, const FileSource& source);

} // namespace zelto::host
