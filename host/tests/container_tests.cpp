// Smart pointers and the classes containers of the host stand-ins.
#include <gtest/gtest.h>

#include "bim/classes_container.h"
#include "bim/runtime_classes.h"
#include "vrbase/recorder.h"

using VrBm::Format::ClassesContainer;

namespace {

// Each new object starts with one reference, and adopt takes that one over without adding another.
// The tests below count on this when they expect exactly 1.
VrSmartPtr<ClassesContainer> newContainer()
{
    return VrSmartPtr<ClassesContainer>::adopt(
        static_cast<ClassesContainer*>(ClassesContainer::desc()->create()));
}

TEST(SmartPtr, MoveAssignmentReleasesTheOldObjectAndEmptiesTheSource)
{
    // Other containers may already be alive, so the test looks at the difference from this count.
    const long before = VrHostTesting::liveObjects("ClassesContainer");
    VrSmartPtr<ClassesContainer> held = newContainer();
    VrSmartPtr<ClassesContainer> other = newContainer();
    // Kept as a raw pointer because other is empty after the move.
    ClassesContainer* second = other.get();
    held = std::move(other);
    EXPECT_EQ(held.get(), second);
    EXPECT_TRUE(other.isNull());
    // Two containers were created, so one more than before means that the object first held is
    // gone.
    EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), before + 1);
    EXPECT_EQ(vrrxNumRefs(held.get()), 1);

    // The alias keeps the compiler from warning about a plain self-move. An assignment that
    // released its old object first would destroy the container here.
    VrSmartPtr<ClassesContainer>& self = held;
    held = std::move(self);  // moving into itself changes nothing
    EXPECT_EQ(held.get(), second);
    EXPECT_EQ(vrrxNumRefs(held.get()), 1);
}

TEST(SmartPtr, CopyAddsAReferenceAndCopyOfNullAddsNone)
{
    VrSmartPtr<ClassesContainer> held = newContainer();
    {
        // The cast selects construction from the base pointer type instead of the ordinary copy
        // constructor.
        VrSmartPtr<ClassesContainer> copy(static_cast<const VrBaseObjectPtr&>(held));
        EXPECT_EQ(vrrxNumRefs(held.get()), 2);
    }
    EXPECT_EQ(vrrxNumRefs(held.get()), 1);
    VrSmartPtr<ClassesContainer> empty;
    // There is no object whose count could be raised, so the constructor has to accept null.
    VrSmartPtr<ClassesContainer> copyOfEmpty(static_cast<const VrBaseObjectPtr&>(empty));
    EXPECT_TRUE(copyOfEmpty.isNull());
}

TEST(SmartPtr, ReleaseAndRelease2DropTheHeldReferenceAndEmptyThePointer)
{
    using Ptr = VrSmartPtr<ClassesContainer>;
    // Member pointers run the same checks on both functions, which must behave alike.
    for (void (Ptr::*drop)() : {&Ptr::release, &Ptr::release_2}) {
        // Taken anew in each round, so a leak in the first would not blur the second.
        const long before = VrHostTesting::liveObjects("ClassesContainer");
        Ptr held = newContainer();
        Ptr copy = held;
        (copy.*drop)();
        EXPECT_TRUE(copy.isNull());
        EXPECT_EQ(vrrxNumRefs(held.get()), 1);
        (held.*drop)();
        EXPECT_TRUE(held.isNull());
        EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), before);
        (held.*drop)();  // an empty pointer stays empty
        EXPECT_TRUE(held.isNull());
    }
}

TEST(ClassesContainer, InitMakesTheCommonClassesFindable)
{
    VrSmartPtr<ClassesContainer> c = newContainer();
    // The id must be unknown before init; otherwise finding it later would not show that init
    // brought it in.
    EXPECT_EQ(c->find(5825), nullptr);
    c->init(VrBm::Format::versionCommon::Internals::HostAppServices::container());
    VrTfClass* common = c->find(5825);
    ASSERT_NE(common, nullptr);
    EXPECT_STREQ(common->name(), L"common 5825");
    EXPECT_EQ(c->find(5825), common);

    // The same class is registered again under a second id, so its lookup must give the same
    // pointer.
    c->addClass(12, common, VrTfVariant::Type(9));
    c->addRepresentation(12, VrBmA3PartyAImage::desc(), true);
    EXPECT_EQ(c->find(12), common);
    EXPECT_EQ(c->typeOf(12), 9);
    ASSERT_EQ(c->representationsOf(12).size(), 1u);
    EXPECT_STREQ(c->representationsOf(12)[0]->name(), L"VrBmA3PartyAImage");
    // The three calls are init, addClass and addRepresentation; the lookups in between are not
    // recorded.
    EXPECT_EQ(c->calls().size(), 3u);
}

TEST(ClassesContainer, TheCommonContainerIsSharedAndCounted)
{
    auto a = VrBm::Format::versionCommon::Internals::HostAppServices::container();
    // Read while a already holds its reference, so b must account for exactly one more, and its
    // end must bring the count back.
    const long refs = vrrxNumRefs(a.get());
    {
        auto b = VrBm::Format::versionCommon::Internals::HostAppServices::container();
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(vrrxNumRefs(a.get()), refs + 1);
    }
    EXPECT_EQ(vrrxNumRefs(a.get()), refs);
}

TEST(RuntimeClasses, GettersAreNamedAfterThemselves)
{
    EXPECT_STREQ(VrBmClassForBlob<VrGePoint2d>::value()->name(), L"VrBmClassForBlob<VrGePoint2d>");
    EXPECT_STREQ(dummyPairClass(VrString(L"ElementId"))->name(), L"dummyPairClass(ElementId)");
    // Asking twice for one name must give the same class object, so it can be compared by address.
    EXPECT_EQ(dummyPairClass(VrString(L"ElementId")), dummyPairClass(VrString(L"ElementId")));
    EXPECT_STREQ(dummyESEntityClass()->name(), L"dummyESEntityClass()");
    EXPECT_STREQ(VrBmTestClass::desc()->name(), L"VrBmTestClass");
}

}  // namespace
