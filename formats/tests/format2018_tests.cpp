// The 2018 module's code in-process: shared descriptions resolve to the
// module's own classes; storage classes and their map.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "describe.h"
#include "frame/host_app_services.h"
#include "test_support.h"

namespace v = VrBm::Format::version2018;
// A description shared with 2024 keeps the 2024 namespace in this module.
namespace v2024 = VrBm::Format::version2024;
using FormatTesting::property;
using v::Internals::HostAppServices;

namespace {

class Format2018 : public FormatTesting::ModuleTest<HostAppServices> {};

TEST_F(Format2018, SharedDescriptionsReachThe2018Classes)
{
    // ElementId is shared with 2024; its Identifier is the 2018 one (m_id, not m_id64).
    VrTfClass* elementId = v2024::describeElementId();
    const VrBmRuntimeProperty* id = property(elementId, L"m_id");
    ASSERT_NE(id, nullptr);
    VrTfClass* identifier = id->complexTypeInfo();
    ASSERT_EQ(identifier, v::describeIdentifier());
    EXPECT_NE(property(identifier, L"m_id"), nullptr);
    EXPECT_EQ(property(identifier, L"m_id64"), nullptr);

    // A shared class whose parent 2018 describes itself.
    EXPECT_EQ(v2024::describeSlaveImportSymbol()->parent(), v::describeImportSymbol());
}

TEST_F(Format2018, StorageClassesHaveNoAttributeAndMayHaveAStorageParent)
{
    VrTfClass* lineLoad = v::describeLineLoadUnusedPropertiesStorage();
    EXPECT_TRUE(lineLoad->attributes().empty());
    VrTfClass* parent = v::describeLoadBaseUnusedPropertiesStorage();
    EXPECT_EQ(lineLoad->parent(), parent);
    EXPECT_TRUE(parent->attributes().empty());
}

// Two descriptions reach the helpers of the host's templates out of line:
// EnergyAnalysisSpaceData counts its last property through initRefCount,
// FabricationPartData drops its attribute array's buffer through
// VrArrayBuffer::release after the class is complete.
TEST_F(Format2018, TwoDescriptionsCallTheOutOfLineHelpersWhereTheirBuildsNeedThem)
{
    v::describeEnergyAnalysisSpaceData();
    v::describeFabricationPartData();
    HostAppServices::cleanup();

    auto calls = FormatTesting::recordCalls([] { v::describeEnergyAnalysisSpaceData(); });
    auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
    ASSERT_EQ(FormatTesting::count(calls, "VrRxObjectImpl::initRefCount"), 1);
    const auto init = at("VrRxObjectImpl::initRefCount");
    ASSERT_GT(init, 0);
    // Right after the last property's object is made, before it is named.
    EXPECT_EQ(calls[init + 1], "setName m_isThermalSpace");
    EXPECT_EQ(FormatTesting::count(calls, "VrArrayBuffer::release"), 0);
    const VrBmRuntimeProperty* last = property(v::describeEnergyAnalysisSpaceData(), L"m_isThermalSpace");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(vrrxNumRefs(last), 1);

    calls = FormatTesting::recordCalls([] { v::describeFabricationPartData(); });
    ASSERT_EQ(FormatTesting::count(calls, "VrArrayBuffer::release"), 1);
    EXPECT_EQ(calls.back(), "VrArrayBuffer::release");
    EXPECT_EQ(calls[calls.size() - 2], "initVrTfClass FabricationPartData parent common 5095");
    EXPECT_EQ(FormatTesting::count(calls, "VrRxObjectImpl::initRefCount"), 0);

    // No other description of the module calls either helper.
    calls = FormatTesting::recordCalls([] { HostAppServices::container(); });
    EXPECT_EQ(FormatTesting::count(calls, "VrRxObjectImpl::initRefCount"), 0);
    EXPECT_EQ(FormatTesting::count(calls, "VrArrayBuffer::release"), 0);
}

TEST_F(Format2018, UnusedStoragesMapHas93EntriesKeyedByOwnerIdMinus12)
{
    const auto& map = HostAppServices::unusedStorages();
    ASSERT_EQ(map.size(), 93u);
    EXPECT_EQ(int(map.begin()->first), 58);
    EXPECT_STREQ(map.begin()->second->name(), L"AUnitsUnusedPropertiesStorage");
    EXPECT_EQ(int(map.rbegin()->first), 3920);
    for (const auto& [key, cls] : map) {
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->attributes().empty()) << VrHostTesting::narrow(cls->name());
    }
    // The 2024 storage class is used by this module under its 2018 key.
    auto it = map.find(v::UnusedStorages::Enum(658));
    ASSERT_NE(it, map.end());
    EXPECT_STREQ(it->second->name(), L"NamedParamUnusedPropertiesStorage");
}

TEST_F(Format2018, ContainerRegistersThe2018Table)
{
    auto c = HostAppServices::container();
    size_t classes = 0, reps = 0;
    for (const auto& call : c->calls()) {
        classes += call.kind == VrBm::Format::ClassesContainer::Call::kAddClass;
        reps += call.kind == VrBm::Format::ClassesContainer::Call::kAddRepresentation;
    }
    EXPECT_EQ(classes, 4024u);
    EXPECT_EQ(reps, 3886u);
    EXPECT_EQ(c->typeOf(373), 265);
    EXPECT_EQ(c->typeOf(818), 269);
    EXPECT_STREQ(c->find(4035)->name(), L"testclass");
}

}  // namespace
