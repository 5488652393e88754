// The readers and writers of atoms that more than one file needs. Read takes an atom's payload and
// Write gives it; a function that is handed the atom's type writes the whole atom, or nothing.
#pragma once

#include "mp4/filelib/movie.h"
#include "mp4/filelib/schema.h"

namespace zelto::filelib {

// movie_atoms.cpp
Status Read(Atom& atom, FileType& ftyp);
void Write(AtomWriter& writer, const FileType& ftyp);
Status Read(Atom& atom, Movie& movie, ReadContext& context);
void Write(AtomWriter& writer, const Movie& movie);
Language UnpackLanguage(uint16_t packed);
uint16_t PackLanguage(const Language& language);

// table_atoms.cpp
Status ReadSampleTable(Atom& atom, Track& track, ReadContext& context);
void WriteSampleTable(AtomWriter& writer, const AtomType& type, const Track& track);

// entry_atoms.cpp
Status ReadSampleEntries(Atom& atom, Track& track, ReadContext& context);
void WriteSampleEntries(AtomWriter& writer, const AtomType& type, const Track& track);

// descriptor_atoms.cpp
Status Read(Atom& atom, ZM4F_EsDescriptor& esds, ReadContext& context);
void Write(AtomWriter& writer, const ZM4F_EsDescriptor& esds);
Status Read(Atom& atom, InitialObjectDescriptor& iods, ReadContext& context);

// profile_atoms.cpp
Status Read(Atom& atom, Profile& profile, ReadContext& context);
void Write(AtomWriter& writer, const Profile& profile);
Status Read(Atom& atom, Metadata& usmt, ReadContext& context);
void Write(AtomWriter& writer, const Metadata& usmt);

// user_data_atoms.cpp
Status ReadUserData(Atom& atom, Movie& movie, ReadContext& context);
void WriteUserData(AtomWriter& writer, const AtomType& type, const Movie& movie);
Status ReadKeyedMetadata(Atom& atom, Movie& movie, ReadContext& context);

// fragment_atoms.cpp
Status Read(Atom& atom, MovieExtends& mvex);
// Adds the samples of a 'moof' to the tables, and takes their number from the budget.
Status ReadFragment(Atom& atom, Movie& movie, uint64_t& sampleBudget);

} // namespace zelto::filelib
