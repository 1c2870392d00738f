// The 2016 module's code in-process: it mixes 2024, 2018 and 2016
// descriptions, and each resolves its references within the module.
#include <gtest/gtest.h>

#include "describe.h"
#include "frame/host_app_services.h"
#include "test_support.h"

namespace v = VrBm::Format::version2016;
// Descriptions this module takes from 2018 keep the 2018 namespace.
namespace v2018 = VrBm::Format::version2018;
using FormatTesting::property;
using v::Internals::HostAppServices;

namespace {

// Descriptions are compared by pointer in these tests, so a class taken from the wrong version's
// namespace fails even if its name matches.
class Format2016 : public FormatTesting::ModuleTest<HostAppServices> {};

TEST_F(Format2016, AnOlderDescriptionReachesThe2016Classes)
{
    // LoadBase keeps its 2018 description; its parent is the module's own.
    VrTfClass* loadBase = v2018::describeLoadBase();
    EXPECT_EQ(loadBase->parent(), v::describeLoadBCBase());
}

TEST_F(Format2016, StorageClassesUseThe2016FormWhereBothVersionsHaveOne)
{
    VrTfClass* lineLoad = v::describeLineLoadUnusedPropertiesStorage();
    // property() gives null when the class has no property of that name, so the fatal assert has
    // to come before the loading mode is read.
    const VrBmRuntimeProperty* driver = property(lineLoad, L"m_pCurveDriver");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->loadingMode(), 2) << "the 2018 form has loading mode 1";
    EXPECT_EQ(lineLoad->parent(), v2018::describeLoadBaseUnusedPropertiesStorage());

    VrTfClass* textNote = v::describeTextNoteDataUnusedPropertiesStorage();
    EXPECT_EQ(textNote->parent(), v::describeTextDataUnusedPropertiesStorage());
    EXPECT_TRUE(textNote->attributes().empty());
}

TEST_F(Format2016, RegistryAndStorages)
{
    auto c = HostAppServices::container();
    size_t classes = 0, reps = 0, flagFalse = 0;
    for (const auto& call : c->calls()) {
        using Call = VrBm::Format::ClassesContainer::Call;
        // The comparison counts as 0 or 1, so only addClass calls raise this sum; the container's
        // init call raises neither counter.
        classes += call.kind == Call::kAddClass;
        if (call.kind == Call::kAddRepresentation) {
            ++reps;
            // The checks in here run only for a false flag, so the count of 1 after the loop is
            // what proves that the exception was met, and met once.
            if (!call.flag) {
                ++flagFalse;
                EXPECT_EQ(call.id, 3660u);
                EXPECT_STREQ(call.cls->name(), L"VrBmObject");
            }
        }
    }
    EXPECT_EQ(classes, 3792u);
    EXPECT_EQ(reps, 3658u);
    EXPECT_EQ(flagFalse, 1u);
    EXPECT_EQ(HostAppServices::unusedStorages().size(), 144u);
    // The map is ordered by key, so rbegin() holds the highest one.
    EXPECT_EQ(int(HostAppServices::unusedStorages().rbegin()->first), 3688);
}

}  // namespace
