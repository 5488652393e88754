// Each parent atom has a table of the children it may have, in the order they are written. The
// walkers here read and write by such tables; a record's own functions see only its payload.
#pragma once

#include "mp4/filelib/atom_writer.h"
#include "mp4/filelib/reader.h"

#include <algorithm>
#include <bitset>
#include <optional>

namespace zelto::filelib {

// What the readers of atoms learn beside the movie, and what they need to know of the file.
struct ReadContext {
    OpenMode mode = OpenMode::Read;
    uint64_t fileSize = 0;
    uint32_t options = 0;       // the flags that the file's atoms imply
    bool quickTimeSound = true; // sound entries may have QuickTime's later versions
    bool inflating = false;     // within a compressed movie header
    bool sawMovieHeader = false;
    bool sawHandler = false; // of the track being read
    bool damaged = false;    // something was lost that writing back would need
};

enum class Occurs { Once, Repeatedly };

template <class Parent>
struct Mp4AtomDescriptor {
    AtomType type;
    Status (*read)(Atom&, Parent&, ReadContext&) = nullptr;
    // Writes the whole atom, or nothing if the parent has none.
    void (*write)(AtomWriter&, const AtomType&, const Parent&) = nullptr;
    Occurs occurs = Occurs::Once; // of several, the first counts
};

template <class Parent, size_t N>
using Mp4AtomSchema = std::array<Mp4AtomDescriptor<Parent>, N>;

// A record has either a Layout or a Read and a Write. They are found through their arguments, so
// those private to a file are static rather than in an unnamed namespace.
template <class Record>
Status ReadPayload(Atom& atom, Record& record, ReadContext& context)
{
    if constexpr (requires { Layout(atom, record); }) {
        Layout(atom, record);
        return Status::Ok;
    } else if constexpr (requires { Read(atom, record, context); }) {
        return Read(atom, record, context);
    } else {
        return Read(atom, record);
    }
}

template <class Record>
Status ReadPayload(Atom& atom, std::optional<Record>& record, ReadContext& context)
{
    if (record)
        return Status::AlreadyExists;
    return ReadPayload(atom, record.emplace(), context);
}

template <class Record>
void WriteAtom(AtomWriter& writer, const AtomType& type, const Record& record)
{
    const auto atom = writer.Begin(type);
    if constexpr (requires { Layout(writer, record); })
        Layout(writer, record);
    else
        Write(writer, record);
}

template <class Record>
void WriteAtom(AtomWriter& writer, const AtomType& type, const std::optional<Record>& record)
{
    if (record)
        WriteAtom(writer, type, *record);
}

// Unknown children go to the hook, if any. Damage ends the list, and what precedes it stands.
template <class Parent, size_t N>
Status ZM4F_ReadChildren(Reader& payload, const Mp4AtomSchema<Parent, N>& schema, Parent& parent,
                         ReadContext& context,
                         decltype(Mp4AtomDescriptor<Parent>::read) hook = nullptr)
{
    std::bitset<N> seen;
    while (auto atom = NextAtom(payload)) {
        const auto row = std::ranges::find(schema, atom->type, &Mp4AtomDescriptor<Parent>::type);
        if (row == schema.end()) {
            if (hook)
                ZM4F_RETURN_IF_FAILED(hook(*atom, parent, context));
            continue;
        }
        const auto index = static_cast<size_t>(row - schema.begin());
        if (!seen[index] || row->occurs == Occurs::Repeatedly)
            ZM4F_RETURN_IF_FAILED(row->read(*atom, parent, context));
        seen[index] = true;
    }
    context.damaged |= payload.Failed();
    return Status::Ok;
}

template <class Parent, size_t N>
void ZM4F_WriteChildren(AtomWriter& writer, const Mp4AtomSchema<Parent, N>& schema,
                        const Parent& parent)
{
    for (const auto& row : schema) {
        if (row.write)
            row.write(writer, row.type, parent);
    }
}

// Only declared, to name the class of a member.
template <class Parent, class Member>
Parent OwnerOf(Member Parent::*);

// The row of an atom that is kept in a member of the parent and never written.
template <auto Member, class Parent = decltype(OwnerOf(Member))>
constexpr Mp4AtomDescriptor<Parent> ReadOnlySlot(AtomType type, Occurs occurs = Occurs::Once)
{
    const auto read = [](Atom& atom, Parent& parent, ReadContext& context) {
        return ReadPayload(atom, parent.*Member, context);
    };
    return {type, read, nullptr, occurs};
}

// The row of an atom that is kept in a member of the parent.
template <auto Member, class Parent = decltype(OwnerOf(Member))>
constexpr Mp4AtomDescriptor<Parent> Slot(AtomType type, Occurs occurs = Occurs::Once)
{
    Mp4AtomDescriptor<Parent> row = ReadOnlySlot<Member>(type, occurs);
    row.write = [](AtomWriter& writer, const AtomType& atomType, const Parent& parent) {
        WriteAtom(writer, atomType, parent.*Member);
    };
    return row;
}

// The row of an atom that only groups others, which are kept in the same parent.
template <const auto& Children>
constexpr auto Container(AtomType type)
{
    return typename std::remove_cvref_t<decltype(Children)>::value_type{
        type,
        [](Atom& atom, auto& parent, ReadContext& context) {
            return ZM4F_ReadChildren(atom, Children, parent, context);
        },
        [](AtomWriter& writer, const AtomType& atomType, const auto& parent) {
            const auto atom = writer.Begin(atomType);
            ZM4F_WriteChildren(writer, Children, parent);
        }};
}

} // namespace zelto::filelib
