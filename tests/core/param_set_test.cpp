#include "core/chapters.h"
#include "core/param_set.h"
#include "core/param_set_list.h"
#include "core/params.h"
#include "tests/core/param_dump.h"

#include <zelto/classes.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(ParamSet, ListsValuesInOrdinalOrderWithTheKeysThatWereOnlyRead)
{
    const auto set = NewParamSet();
    const auto params = Query<IZDEnumParams>(set);
    IZDParamItem item{};
    EXPECT_EQ(params->Next(&item), S_FALSE);
    EXPECT_EQ(params->Reset(), S_FALSE);

    SetParamInt(set, 1, "a", "x.0");
    SetParamInt(set, 2, "b", "x");
    SetParamInt(set, 3, "B", "x");
    SetParamInt(set, 4, "z", "");
    SetParamUI4(set, 5, "z", nullptr);
    Variant untouched(7);
    EXPECT_EQ(set->GetParam("read", &untouched, "x"), S_FALSE);
    EXPECT_EQ(untouched.intVal, 7);

    EXPECT_THAT(Dump(set),
                ElementsAre("/z UI4 5", "x/B INT 3", "x/b INT 2", "x/read EMPTY ", "x.0/a INT 1"));
}

TEST(ParamSet, StoresNothingFromABadCall)
{
    const auto set = NewParamSet();
    VARIANT bad{};
    bad.vt = 0x0FFF;
    EXPECT_EQ(set->SetParam("key", &bad, "object"), DISP_E_BADVARTYPE);
    EXPECT_EQ(set->SetParam("key", nullptr, "object"), E_POINTER);
    EXPECT_EQ(set->SetParam(nullptr, &bad, "object"), E_POINTER);
    EXPECT_EQ(set->GetParam("key", nullptr, "object"), E_POINTER);
    EXPECT_EQ(set->Merge(nullptr, nullptr), E_POINTER);
    EXPECT_THAT(Dump(set), IsEmpty());
}

TEST(ParamSet, LocksMatchSubstrings)
{
    const auto set = NewParamSet();
    const auto lock = Query<IZDLockObject>(set);
    EXPECT_EQ(SetParamInt(set, 1, "max", "my.constraints.avc"), S_FALSE);
    EXPECT_EQ(SetParamInt(set, 1, "constraints"), S_OK);
    {
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        EXPECT_EQ(SetParamInt(set, 1, "max", "constraints"), S_OK);
    }
    EXPECT_EQ(Query<IZDConstraintsLock>(set)->IsLocked(), S_OK);

    EXPECT_EQ(lock->Lock(TRUE), S_FALSE);
    EXPECT_EQ(lock->Lock(TRUE), S_OK);
    for (const char* key : {"rate_control.temporary_two_pass_file", "audio.twopass.mode.possible",
                            "chapter.text.0", "chapter.time.0", "chapters.count", "asynchronous"})
        EXPECT_EQ(SetParamInt(set, 1, key, "any"), S_OK) << key;
    EXPECT_EQ(SetParamInt(set, 2, "constraints"), S_FALSE);
    EXPECT_EQ(GetParamInt(set, "constraints"), 1);
    EXPECT_EQ(Query<IZDParamSet>(lock), set);
}

TEST(ParamSet, CloneTakesOneObjectOrAllAndHasFreshLocks)
{
    const auto set = NewParamSet();
    Query<IZDConstraintsLock>(set)->Lock(FALSE);
    SetParamInt(set, 1, "a");
    SetParamInt(set, 2, "b", "constraints.avc");
    Query<IZDLockObject>(set)->Lock(TRUE);

    ComPtr<IZDParamSet> clone;
    ASSERT_EQ(set->Clone(clone.Put(), ""), S_OK);
    EXPECT_THAT(Dump(clone), ElementsAre("/a INT 1"));
    ASSERT_EQ(set->Clone(clone.Put(), "constraints"), S_OK);
    EXPECT_THAT(Dump(clone), IsEmpty());
    ASSERT_EQ(set->Clone(clone.Put(), nullptr), S_OK);
    EXPECT_EQ(Dump(clone), Dump(set));
    EXPECT_EQ(Query<IZDLockObject>(clone)->IsLocked(), S_FALSE);
    EXPECT_EQ(Query<IZDConstraintsLock>(clone)->IsLocked(), S_OK);
}

TEST(ParamSet, MergeFiltersByObjectAndSkipsEmptyValues)
{
    const auto target = NewParamSet(), source = NewParamSet();
    SetParamInt(target, 1, "kept");
    GetParamInt(source, "kept");
    SetParamInt(source, 2, "new");
    SetParamInt(source, 3, "b", "avcenc.0");

    EXPECT_EQ(target->Merge(source, "enc"), S_OK);
    EXPECT_THAT(Dump(target), ElementsAre("/kept INT 1", "avcenc.0/b INT 3"));
    EXPECT_EQ(target->Merge(source, ""), S_OK);
    EXPECT_THAT(Dump(target), ElementsAre("/kept INT 1", "/new INT 2", "avcenc.0/b INT 3"));

    SetParamVariant(target, Variant(), "kept");
    EXPECT_EQ(GetParamInt(target, "kept", nullptr, -1), -1);
}

TEST(ParamSet, ListsKeepTheirCountBehindTwoFullStops)
{
    const auto set = NewParamSet();
    const auto lists = Query<IZDEnum>(set);
    EXPECT_EQ(lists->Append("L", "o", Variant(10)), S_OK);
    EXPECT_EQ(lists->Append("L", "o", Variant(L"x")), S_OK);
    EXPECT_THAT(Dump(set), ElementsAre("o/L..count UI4 2", "o/L.0 INT 10", "o/L.1 BSTR x"));

    Variant item;
    EXPECT_EQ(lists->GetItem("L", "o", 0, item.Put()), S_OK);
    EXPECT_EQ(item.intVal, 10);
    EXPECT_EQ(lists->GetItem("L", "o", 2, item.Put()), E_INVALIDARG);
    ULONG count = 9;
    EXPECT_EQ(lists->Append("L", "constraints", Variant(1)), S_OK);
    EXPECT_EQ(lists->GetCount("L", "constraints", &count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST(ParamSet, NamedObjectsAreNeverReplaced)
{
    const auto store = Query<IZDObjectStore>(NewParamSet());
    const auto first = Query<IUnknown>(NewParamSet());
    EXPECT_EQ(store->PutObject(L"name", first), S_OK);
    EXPECT_EQ(store->PutObject(L"name", NewParamSet()), E_FAIL);
    ComPtr<IUnknown> found;
    EXPECT_EQ(store->GetObject(L"name", found.Put()), S_OK);
    EXPECT_EQ(found, first);
    EXPECT_EQ(store->RemoveObject(L"name"), S_OK);
    EXPECT_EQ(store->RemoveObject(L"name"), E_FAIL);
    EXPECT_EQ(store->GetObject(L"name", found.Put()), E_FAIL);
}

TEST(Params, GettersConvertOrGiveTheDefault)
{
    const auto set = NewParamSet();
    SetParamString(set, "720", "number");
    SetParamString(set, "wide", "word");
    SetParamUI4(set, 720, "count");
    SetParamFloat(set, 0.5f, "real");
    SetParamGuid(set, CLSID_ZDChapters, "clsid");

    EXPECT_EQ(GetParamUI4(set, "number"), 720u);
    EXPECT_EQ(GetParamString(set, "count"), L"720");
    EXPECT_EQ(GetParamInt(set, "word", nullptr, 3), 3);
    EXPECT_EQ(GetParamDouble(set, "real"), 0.5);
    EXPECT_EQ(GetParamVariant(set, "real").vt, VT_R4);
    EXPECT_EQ(GetParamAnsi(set, "clsid"), "{00000016-E965-440D-9C3E-E04704629F99}");
    EXPECT_EQ(GetParamGuid(set, "clsid"), CLSID_ZDChapters);
    EXPECT_EQ(GetParamGuid(set, "word"), GUID{});
    EXPECT_EQ(GetParamAnsi(ParamSetOf(set), "word", nullptr, "no holder"), "no holder");
    EXPECT_THROW(QueryObjectParamSet(set), HError);
    EXPECT_EQ(MakeIndexedName("video.encoder", "avc", 1), "video.encoder.avc.1");
    EXPECT_EQ(MakeName("a", nullptr), "");
}

TEST(ParamSetList, HoldsReferencesAndClonesDeeply)
{
    const auto list = MakeObject<CEnumParamSets>();
    const auto set = NewParamSet();
    EXPECT_EQ(list->Insert(1, set), E_INVALIDARG);
    EXPECT_EQ(list->Insert(0, set), S_OK);
    EXPECT_EQ(list->Insert(1, set), S_OK);
    SetParamInt(set, 1, "a");
    EXPECT_EQ(list->Merge(list), S_OK);
    ComPtr<IZDEnumParamSets> clone;
    ASSERT_EQ(list->Clone(clone.Put()), S_OK);
    SetParamInt(set, 2, "a");

    EXPECT_EQ(list->Remove(-1), E_INVALIDARG);
    EXPECT_EQ(list->Remove(4), E_INVALIDARG);
    EXPECT_EQ(list->Remove(0), S_OK);
    using Sets = std::vector<Lines>;
    EXPECT_EQ(DumpAll(list), (Sets{{"/a INT 2"}, {"/a INT 1"}, {"/a INT 1"}}));
    EXPECT_EQ(DumpAll(clone), Sets(4, {"/a INT 1"}));
}

TEST(Chapters, StaySortedAndAreWrittenBack)
{
    const auto set = NewParamSet();
    const auto chapters = MakeObject<CChapters>();
    ASSERT_EQ(chapters->SetParamSet(set, nullptr), S_OK);
    for (const auto& [time, name] : {std::pair{2000, L"c"}, {0, L"a"}, {1000, L"?"}, {1000, L"b"}})
        chapters->SetChapter(time, Bstr(name).Get());

    Bstr name;
    EXPECT_EQ(chapters->FindChapter(1000, 3000, name.Put()), S_OK);
    EXPECT_EQ(name.View(), L"b");
    EXPECT_EQ(chapters->FindChapter(1001, 2000, nullptr), S_FALSE);
    EXPECT_EQ(chapters->RemoveChapter(3), E_INVALIDARG);
    EXPECT_EQ(chapters->RemoveChapter(0), S_OK);

    EXPECT_THAT(Dump(ParamSetOf(chapters->GetOwner())),
                ElementsAre("chapters/chapter.text.0 BSTR b", "chapters/chapter.text.1 BSTR c",
                            "chapters/chapter.time.0 I8 1000", "chapters/chapter.time.1 I8 2000",
                            "chapters/chapters.count UI4 2"));
    EXPECT_EQ(chapters->SetParamSet(nullptr, nullptr), S_FALSE);
    ComPtr<IZDParamSet> none;
    EXPECT_EQ(chapters->GetParamSet(none.Put(), nullptr), E_POINTER);
}

TEST(Chapters, AHugeCountReadsOnlyWhatIsThere)
{
    const auto set = NewParamSet();
    SetParamUI4(set, 4'000'000'000, "chapters.count", "marks");
    for (int i = 0; i < 500; ++i)
        SetParamString(set, Format("%d", 900 - i), MakeIndexedName("chapter.time", i), "marks");
    const auto chapters = MakeObject<CChapters>();
    ASSERT_EQ(chapters->SetParamSet(set, "marks"), S_OK);

    LONG count = 0;
    chapters->GetCount(&count);
    EXPECT_EQ(count, 501) << "the missing ones fall together at time 0";
    EXPECT_LT(Dump(set).size(), 1100u);

    SetParamString(set, "soon", "chapter.time.2", "marks");
    EXPECT_EQ(chapters->SetParamSet(set, "marks"), DISP_E_TYPEMISMATCH);
    chapters->GetCount(&count);
    EXPECT_EQ(count, 2);
}

} // namespace
} // namespace zelto::test
