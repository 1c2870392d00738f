/*
 * Maps class ids to classes and keeps a record of the calls that fill a container. Lookups try the
 * container's own classes first and then follow the link that init() stored, which is how the
 * shared common container gets to answer. Representations have no map of their own and are
 * filtered from the records. Containers made through desc() come from a factory that can be told
 * to fail once.
 */
#include "bim/classes_container.h"

#include <atomic>
#include <string>

#include "bim/runtime_classes.h"
#include "vrbase/recorder.h"

namespace VrBm::Format {

namespace {
std::atomic<bool> g_failNextCreate{false};

VrRxObject* newContainer()
{
    // Reading and clearing the flag in one atomic step makes a request fail a single creation,
    // even when two threads create at once.
    if (g_failNextCreate.exchange(false)) return nullptr;
    return new ClassesContainer();
}
std::string nameOf(const VrRxClass* cls)
{
    return cls ? VrHostTesting::narrow(cls->name()) : std::string("(null)");
}
int containerKind()
{
    static const int kind = VrHostTesting::objectKind("ClassesContainer");
    return kind;
}
}  // namespace

ClassesContainer::ClassesContainer() : VrTfCounted(containerKind()) {}
ClassesContainer::~ClassesContainer() = default;

VrRxClass* ClassesContainer::desc()
{
    static VrRxClass* cls =
        newVrRxClass(L"ClassesContainer", L"VrRxObject", 0, &newContainer, nullptr, nullptr);
    return cls;
}

void ClassesContainer::init(const VrSmartPtr<ClassesContainer>& common)
{
    VR_RECORD("init");
    m_calls.push_back({Call::kInit, 0, nullptr, 0, false});
    // Kept rather than copied: the common classes live with their container.
    m_common = common;
}

VrTfClass* ClassesContainer::find(unsigned id) const
{
    VR_RECORD("find " + std::to_string(id));
    // An own entry hides one with the same id further along. With the common container linked, id
    // 5000 that is not held here gives the class "common 5000". The links must not form a circle,
    // or a missing id would never end the loop.
    for (const ClassesContainer* c = this; c; c = c->m_common.get()) {
        auto it = c->m_classes.find(id);
        if (it != c->m_classes.end()) return it->second;
    }
    return nullptr;
}

void ClassesContainer::addClass(unsigned id, VrTfClass* cls, VrTfVariant::Type type)
{
    VR_RECORD("addClass " + std::to_string(id) + " " + nameOf(cls) + " " + std::to_string(int(type)));
    // Adding an id again replaces its class and type below, while both calls stay in the records.
    m_calls.push_back({Call::kAddClass, id, cls, int(type), false});
    m_classes[id] = cls;
    m_types[id] = int(type);
}

void ClassesContainer::addRepresentation(unsigned id, VrTfClass* runtimeClass, bool flag)
{
    VR_RECORD("addRepresentation " + std::to_string(id) + " " + nameOf(runtimeClass) +
              (flag ? " true" : " false"));
    m_calls.push_back({Call::kAddRepresentation, id, runtimeClass, 0, flag});
}

// Looks at this container alone, unlike find(): an id known just to the linked container gives -1.
int ClassesContainer::typeOf(unsigned id) const
{
    auto it = m_types.find(id);
    return it == m_types.end() ? -1 : it->second;
}

// Keeps call order and duplicates.
std::vector<VrTfClass*> ClassesContainer::representationsOf(unsigned id) const
{
    std::vector<VrTfClass*> out;
    for (const Call& call : m_calls)
        if (call.kind == Call::kAddRepresentation && call.id == id) out.push_back(call.cls);
    return out;
}

namespace versionCommon::Internals {

VrSmartPtr<ClassesContainer> HostAppServices::container()
{
    VR_RECORD("versionCommon container");
    // Built once; the module keeps its reference until the process ends.
    static VrSmartPtr<ClassesContainer> common = [] {
        auto c = VrSmartPtr<ClassesContainer>::adopt(new ClassesContainer());
        // Both ends are included, which makes 6999 - 4504 + 1 = 2496 classes.
        for (unsigned id = kFirstCommonId; id <= kLastCommonId; ++id) {
            const std::wstring name = L"common " + std::to_wstring(id);
            c->addClass(id, vrbmRuntimeClass(name.c_str()), VrTfVariant::Type(9));
        }
        return c;
    }();
    return VrSmartPtr<ClassesContainer>(common);
}

}  // namespace versionCommon::Internals
}  // namespace VrBm::Format

void VrHostTesting::failNextContainerCreate()
{
    VrBm::Format::g_failNextCreate = true;
}
