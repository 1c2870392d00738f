// The 2024 module's code in-process: class cache, description pattern and
// registry.
#include <gtest/gtest.h>

#include <set>

#include "bim/classes_container.h"
#include "describe.h"
#include "frame/host_app_services.h"
#include "test_support.h"

namespace v = VrBm::Format::version2024;
using v::Internals::HostAppServices;
using namespace FormatTesting;

namespace {

// The tests depend on cached state: a description function builds its class on the first call and
// later only looks it up. What recordCalls sees therefore depends on what a test has described
// beforehand, and cleanup() is the way back to an empty cache.
class Format2024 : public ModuleTest<HostAppServices> {};

// --- class cache -----------------------------------------------------------

TEST_F(Format2024, GetClassPtrInsertsOnceAndKeepsItsEntryInPlace)
{
    // Asking for an unknown name creates an empty entry and returns a reference to it, so the
    // caller can fill the cache through that reference.
    VrSmartPtr<VrTfClass>& slot = HostAppServices::getClassPtr(VrString(L"Middle"));
    EXPECT_TRUE(slot.isNull());
    // These names sort on both sides of "Middle", and some differ from it only by length. Their
    // insertion must neither move the entry nor be taken for it, since callers hold references
    // into the cache.
    for (const wchar_t* other : {L"A", L"Zed", L"Mid", L"Middle2", L"a"})
        HostAppServices::getClassPtr(VrString(other));
    EXPECT_EQ(&HostAppServices::getClassPtr(VrString(L"Middle")), &slot);
    // adopt() takes over the reference that createVrTfClass() hands out. An extra one here would
    // keep the object alive and break the live count of 0 after cleanup.
    slot = VrSmartPtr<VrTfClass>::adopt(createVrTfClass());
    EXPECT_FALSE(HostAppServices::getClassPtr(VrString(L"Middle")).isNull());

    HostAppServices::cleanup();
    HostAppServices::cleanup();  // twice is harmless
    EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0);
    // The name is looked up again because slot refers to an entry from before the cleanup and must
    // not be read any more.
    EXPECT_TRUE(HostAppServices::getClassPtr(VrString(L"Middle")).isNull());
}

TEST_F(Format2024, RuntimeClassIdentity)
{
    EXPECT_STREQ(HostAppServices::className(), L"HostAppServices");
    EXPECT_EQ(HostAppServices::cast(nullptr), nullptr);
    // The class may already be registered by an earlier test in the same process, so a null desc()
    // can be expected only while the name is unknown.
    if (!vrrxFindVrRxClass(L"HostAppServices")) {
        EXPECT_EQ(HostAppServices::desc(), nullptr);  // not remembered: looked up again below
    }
    HostAppServices::rxInit();
    VrRxClass* cls = HostAppServices::desc();
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name(), L"HostAppServices");
    EXPECT_STREQ(cls->parentName(), L"VrRxObject");
    HostAppServices::rxInit();  // same class registered: nothing happens
    EXPECT_EQ(HostAppServices::desc(), cls);
    EXPECT_EQ(vrrxFindVrRxClass(L"HostAppServices"), cls);
}

#if !defined(_WIN32)
TEST(Format2024Death, RxInitStopsWhenAnotherClassHoldsTheName)
{
    // The statement runs in a child process, so the foreign class registered under this name does
    // not reach the other tests. The first rxInit() makes the module's own class known, and the
    // second then finds a different one under the name.
    EXPECT_DEATH(
        {
            HostAppServices::rxInit();
            newVrRxClass(L"HostAppServices", L"VrRxObject", 0, nullptr, nullptr, nullptr);
            HostAppServices::rxInit();
        },
        "Class mismatch");
}
#endif

// --- description pattern ---------------------------------------------------

TEST_F(Format2024, FirstCallFollowsThePatternAndSecondCallOnlyLooksUp)
{
    // Parent and complex types first, so that the record shows this class only.
    v::describeImportVocabulary();
    // Both counts are read through the same expression, so a reference held by the temporary
    // pointer is in each of them and cancels out.
    const long commonRefs =
        vrrxNumRefs(VrBm::Format::versionCommon::Internals::HostAppServices::container().get());
    VrTfClass* cls = nullptr;
    auto calls = recordCalls([&] { cls = v::describeADTGridImportVocabulary(); });
    const std::vector<std::string> expected = {
        "createVrTfClass",
        "newVrTfAttribute referable false",
        "setName m_arrTextLocation",
        "setFieldType 14",
        "setLoadingMode 0",
        "setItemMode 5",
        "setType 265",
        "versionCommon container",
        "find 5777",
        "setComplexTypeInfo common 5777",
        "setOwner",
        "initVrTfClass ADTGridImportVocabulary parent ImportVocabulary",
    };
    // Comparing the whole list also fixes what must not happen: an extra call, a second property
    // or another order fails. The common class is set before the owner, and initVrTfClass comes
    // last.
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(vrrxNumRefs(VrBm::Format::versionCommon::Internals::HostAppServices::container().get()),
              commonRefs)
        << "the common container reference was not released";
    EXPECT_TRUE(cls->isComplete());
    EXPECT_STREQ(cls->name(), L"ADTGridImportVocabulary");

    VrTfClass* again = nullptr;
    // An empty record shows that the cached class is returned without even asking for the common
    // container.
    calls = recordCalls([&] { again = v::describeADTGridImportVocabulary(); });
    EXPECT_EQ(again, cls);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Format2024, EachCommonClassUseTakesAndDropsItsOwnContainerReference)
{
    // Described beforehand so that building ElementId cannot add calls to the record below.
    v::describeElementId();
    auto calls = recordCalls([] { v::describeADocument(); });
    EXPECT_EQ(count(calls, "versionCommon container"), 3);
    const std::vector<std::string> order(calls.begin(), calls.end());
    auto at = [&](const std::string& s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
    EXPECT_LT(at("find 5985"), at("find 5783"));
    EXPECT_LT(at("find 5783"), at("find 5362"));
    EXPECT_EQ(order.back(), "initVrTfClass ADocument parent VrBmDynamicObject");

    // A common parent is asked for after the properties, right before the
    // class is completed.
    calls = recordCalls([] { v::describeAPropertyDistance(); });
    // The size is unsigned, so size() - 3 would wrap round to a huge index if the record were
    // shorter.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(count(calls, "versionCommon container"), 2);
    EXPECT_EQ(calls[calls.size() - 3], "versionCommon container");
    EXPECT_EQ(calls[calls.size() - 2], "find 4869");
    EXPECT_EQ(calls.back(), "initVrTfClass APropertyDistance parent common 4869");
}

TEST_F(Format2024, ClassesThatReferToEachOtherAreBuiltOnce)
{
    // Each class reaches the other through a property, so the inner call must get the outer class
    // from the cache while it is still unfinished; otherwise the two would recurse without end.
    // Both entry points are tried, each from an empty cache.
    for (bool pairFirst : {false, true}) {
        HostAppServices::cleanup();
        VrTfClass* pair = nullptr;
        VrTfClass* result = nullptr;
        if (pairFirst) {
            pair = v::describePairAStringLinkLoadResult();
            result = v::describeLinkLoadResult();
        } else {
            result = v::describeLinkLoadResult();
            pair = v::describePairAStringLinkLoadResult();
        }
        // Completeness is checked only after both functions have returned, as one class is
        // necessarily referred to before it is finished.
        EXPECT_TRUE(result->isComplete());
        EXPECT_TRUE(pair->isComplete());
        EXPECT_EQ(property(result, L"m_nestedLinkLoadResults")->complexTypeInfo(), pair);
        EXPECT_EQ(property(pair, L"second")->complexTypeInfo(), result);
        EXPECT_EQ(v::describeLinkLoadResult(), result);
    }
}

TEST_F(Format2024, ItemPropertyHangsOffItsOwnerOnly)
{
    VrTfClass* cls = v::describeAnalyticalModelFamilyInstance();
    // The count of 4 leaves out the item property, which is reachable only through
    // refPropertyInfo() of m_projection. The complex type sits on the item, while the owning
    // property has none.
    ASSERT_EQ(cls->properties().size(), 4u);
    const VrBmRuntimeProperty* owner = property(cls, L"m_projection");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->fieldType(), 13);
    EXPECT_EQ(owner->complexTypeInfo(), nullptr);
    const VrBmRuntimeProperty* item = owner->refPropertyInfo();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->name().isEmpty());
    EXPECT_EQ(item->owner(), nullptr);
    EXPECT_EQ(int(item->type()), 269);
    EXPECT_EQ(item->size(), 2);
    EXPECT_EQ(item->complexTypeInfo(), v::describeElementId());
    EXPECT_EQ(property(v::describeAnalyticalModelImpl(), L"m_idCodeChecking")->complexTypeInfo(),
              item->complexTypeInfo());
    for (VrTfProperty* p : cls->properties()) EXPECT_EQ(p->owner(), cls);
}

TEST_F(Format2024, ClassesWithoutPropertiesOrAttribute)
{
    // The two halves are opposites: this class has its one attribute but no properties, the
    // storage class below has properties but no attribute.
    VrTfClass* jpeg = v::describeASECJpeg();
    EXPECT_TRUE(jpeg->properties().empty());
    ASSERT_EQ(jpeg->attributes().size(), 1u);
    EXPECT_FALSE(jpeg->attributes()[0]->value().getBool());
    EXPECT_STREQ(jpeg->parent()->name(), L"VrBmDynamicObject");

    VrTfClass* storage = v::describeNamedParamUnusedPropertiesStorage();
    EXPECT_TRUE(storage->attributes().empty());
    EXPECT_FALSE(storage->properties().empty());
}

TEST_F(Format2024, CleanupThenRebuildGivesNewObjects)
{
    VrTfClass* first = v::describeAppInfo();
    vrrxAddRef(first);  // keep it alive so that its address cannot come back
    HostAppServices::cleanup();
    VrTfClass* second = v::describeAppInfo();
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->isComplete());
    // Gives back the reference taken above; without this the old class would outlive the test.
    vrrxRelease(first);
}

TEST_F(Format2024, ArrayGrowthFailureLeavesTheDescriptionFunctionWithStatus6)
{
    // These are built before allocations start to fail, so that the failure strikes while
    // ADocWarnings is being described.
    v::describeElementId();
    v::describeAppInfo();
    VrHostTesting::failAllocationsFrom(1);
    try {
        v::describeADocWarnings();
        FAIL() << "no exception";
    } catch (const VrError& e) {
        EXPECT_EQ(e.status(), 6);
    }
    VrHostTesting::failAllocationsFrom(0);
    // The half-built description stays cached (others may point at it); what
    // it had listed is released, which the leak check of the sanitizer build
    // and TearDown's live count confirm.
    EXPECT_FALSE(HostAppServices::getClassPtr(VrString(L"ADocWarnings")).isNull());
    // A later call returns the same cached object instead of starting a second one.
    EXPECT_EQ(v::describeADocWarnings(), HostAppServices::getClassPtr(VrString(L"ADocWarnings")).get());
}

// --- registry --------------------------------------------------------------

using Call = VrBm::Format::ClassesContainer::Call;

// Keeps the recorded order, so front() and back() of the result are the first and last
// registration of that kind.
std::vector<Call> callsOf(const VrSmartPtr<VrBm::Format::ClassesContainer>& c, Call::Kind kind)
{
    std::vector<Call> out;
    for (const Call& call : c->calls())
        if (call.kind == kind) out.push_back(call);
    return out;
}

TEST_F(Format2024, ContainerRegistersTheWholeTableInOrder)
{
    auto c = HostAppServices::container();
    // Both asserts are fatal because the lines below dereference the pointer and call front(),
    // which is undefined on an empty list.
    ASSERT_FALSE(c.isNull());
    ASSERT_FALSE(c->calls().empty());
    EXPECT_EQ(c->calls().front().kind, Call::kInit);
    const auto classes = callsOf(c, Call::kAddClass);
    const auto reps = callsOf(c, Call::kAddRepresentation);
    EXPECT_EQ(classes.size(), 4492u);
    EXPECT_EQ(reps.size(), 4393u);

    // Every addClass precedes every addRepresentation; ids 12..4503 once each.
    size_t lastClass = 0, firstRep = c->calls().size();
    // lastClass ends at the highest index of an addClass and firstRep at the lowest of an
    // addRepresentation, so one comparison covers all pairs. firstRep starts past the end to let
    // std::min work from the first hit.
    for (size_t i = 0; i < c->calls().size(); ++i) {
        if (c->calls()[i].kind == Call::kAddClass) lastClass = i;
        if (c->calls()[i].kind == Call::kAddRepresentation) firstRep = std::min(firstRep, i);
    }
    EXPECT_LT(lastClass, firstRep);
    // The set drops duplicates. 4492 distinct ids from 12 to 4503 fill the range without a gap, as
    // 4503 - 12 + 1 = 4492.
    std::set<unsigned> ids;
    for (const Call& call : classes) ids.insert(call.id);
    EXPECT_EQ(ids.size(), 4492u);
    EXPECT_EQ(*ids.begin(), 12u);
    EXPECT_EQ(*ids.rbegin(), 4503u);

    // The common run comes first, then the class run, each ascending.
    EXPECT_EQ(classes.front().id, 12u);
    EXPECT_STREQ(classes.front().cls->name(), L"common 5825");
    EXPECT_EQ(classes.back().id, 4503u);
    EXPECT_STREQ(classes.back().cls->name(), L"testclass");
    unsigned commons = 0;
    // rfind() with position 0 matches only at the start of the name. 1502 common classes leave
    // 4492 - 1502 = 2990 that the module describes itself.
    for (const Call& call : classes) commons += std::wstring(call.cls->name()).rfind(L"common ", 0) == 0;
    EXPECT_EQ(commons, 1502u);

    struct Expect {
        unsigned id;
        int type;
    };
    // Plain and array types are both sampled: 265 is type 9 plus 256, and 269 is 13 plus 256.
    for (const Expect& e : {Expect{20, 13}, Expect{459, 265}, Expect{946, 269}, Expect{1333, 14},
                            Expect{21, 6}, Expect{621, 15}, Expect{19, 15}, Expect{4503, 9}})
        EXPECT_EQ(c->typeOf(e.id), e.type) << "id " << e.id;

    // Representations follow the order of their table, not of their ids: 1861 comes before 172.
    // The dummyPairClass entries cover the rows with a pair name, for which container() does not
    // call the row's getter.
    const std::vector<std::pair<unsigned, std::wstring>> firstReps = {
        {1861, L"VrBmClassForBlob<VrGePoint2d>"}, {172, L"VrBmClassForBlob<VrGePoint3d>"},
        {1330, L"dummyESEntityClass()"},          {20, L"dummyPairClass(ElementId)"},
        {30, L"dummyPairClass(GUIDvalue)"},       {31, L"dummyPairClass(AStringWrapper)"}};
    for (size_t i = 0; i < firstReps.size(); ++i) {
        EXPECT_EQ(reps[i].id, firstReps[i].first);
        EXPECT_EQ(reps[i].cls->name(), firstReps[i].second);
    }
    EXPECT_EQ(reps.back().id, 4503u);
    EXPECT_STREQ(reps.back().cls->name(), L"VrBmTestClass");
    // A registered class need not have a representation, which is why there are fewer of them than
    // classes.
    EXPECT_TRUE(c->representationsOf(459).empty());
    EXPECT_STREQ(c->representationsOf(294)[0]->name(), L"VrBmAnalyticalModelImplem");
    for (const Call& r : reps) EXPECT_TRUE(r.flag);

    // Every registered class is in the class cache.
    for (const Call& call : classes) {
        const std::wstring name = call.cls->name();
        // Common classes come from the common container, so this module's cache has no entry to
        // compare. For the others a missing entry would come back empty and fail the check.
        if (name.rfind(L"common ", 0) == 0) continue;
        EXPECT_EQ(HostAppServices::getClassPtr(VrString(name.c_str())).get(), call.cls);
    }
}

TEST_F(Format2024, ArrayTypeOf459IsComputedBeforeItsDescriptionFunctionIsEntered)
{
    // Nothing before id 459 describes ArrOfTVPVolatileElementIds, so its
    // description's first call shows where the function is entered.
    auto calls = recordCalls([] { HostAppServices::container(); });
    const auto array = std::find(calls.begin(), calls.end(), "kVariantArray(unsigned) 9");
    ASSERT_NE(array, calls.end());
    ASSERT_NE(array, calls.begin());
    // container() works out the type in a statement of its own before it calls describe(). As
    // arguments of a single addClass call the two could run in either order, and this sequence
    // would no longer be certain.
    EXPECT_EQ(*(array - 1), "addClass 458 ArrOfElementId 9");
    EXPECT_EQ(*(array + 1), "createVrTfClass");
    const auto registration = std::find(array, calls.end(), "addClass 459 ArrOfTVPVolatileElementIds 265");
    ASSERT_NE(registration, calls.end());
    // The class is complete immediately before it is registered, with nothing recorded in between.
    EXPECT_EQ(*(registration - 1), "initVrTfClass ArrOfTVPVolatileElementIds parent VrBmDynamicObject");
    EXPECT_EQ(count(calls, "kVariantArray(unsigned) 9"), 1);
    EXPECT_EQ(count(calls, "kVariantArray(Type) 13"), 3);
}

TEST_F(Format2024, SecondContainerCallReturnsTheSameContainerWithOneMoreReference)
{
    auto first = HostAppServices::container();
    const size_t calls = first->calls().size();
    // The module's cached pointer and first both hold the container at this point.
    const long refs = vrrxNumRefs(first.get());
    {
        auto second = HostAppServices::container();
        EXPECT_EQ(second.get(), first.get());
        EXPECT_EQ(vrrxNumRefs(first.get()), refs + 1);
        // An unchanged call count shows that the cached container is returned without running the
        // tables again.
        EXPECT_EQ(first->calls().size(), calls);
    }
    EXPECT_EQ(vrrxNumRefs(first.get()), refs);

    // After cleanup the module builds a new container; the old one lives on
    // with its holder.
    HostAppServices::cleanup();
    // Cleanup has dropped the module's own reference, which leaves first as the only holder. That
    // also keeps the old address occupied, so the rebuilt container cannot land on it.
    EXPECT_EQ(vrrxNumRefs(first.get()), 1);
    auto rebuilt = HostAppServices::container();
    EXPECT_NE(rebuilt.get(), first.get());
    EXPECT_EQ(rebuilt->calls().size(), calls);
}

TEST_F(Format2024, UnusedStoragesHoldsOneEntryBuiltOnce)
{
    const auto& map = HostAppServices::unusedStorages();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(int(map.begin()->first), 773);
    EXPECT_STREQ(map.begin()->second->name(), L"NamedParamUnusedPropertiesStorage");
    auto calls = recordCalls([] { HostAppServices::unusedStorages(); });
    // A map that is not empty is returned at once, so no description function is entered.
    EXPECT_TRUE(calls.empty());
    // container() fills the storage map itself before anything else, so it must cope with a map
    // that is already filled and add nothing to it.
    auto c = HostAppServices::container();
    EXPECT_EQ(HostAppServices::unusedStorages().size(), 1u);
    EXPECT_EQ(HostAppServices::unusedStorages().begin()->second,
              v::describeNamedParamUnusedPropertiesStorage());
    HostAppServices::cleanup();
    EXPECT_TRUE(HostAppServices::getClassPtr(VrString(L"NamedParamUnusedPropertiesStorage")).isNull());
    calls = recordCalls([] { HostAppServices::unusedStorages(); });
    // One build in the record proves that cleanup emptied the storage map as well as the class
    // cache; a map still filled would have been returned without describing anything.
    EXPECT_EQ(count(calls, "initVrTfClass NamedParamUnusedPropertiesStorage parent VrBmDynamicObject"), 1);
}

}  // namespace
