/*
 * Builds class descriptions and attributes that live by their own reference counts.
 * createVrTfClass makes an empty description and lists it as live, initVrTfClass fills in its
 * name, parent and lists, and the last vrrxRelease destroys it, which in turn releases the listed
 * properties and attributes. Creation and destruction are reported to the test counters along the
 * way.
 */
#include "vrbase/typeframework.h"

#include <algorithm>
#include <mutex>

#include "vrbase/recorder.h"

namespace {
int classKind()
{
    // Kept in a static so that objectKind, which locks and searches, runs only once for this kind.
    static const int kind = VrHostTesting::objectKind("VrTfClass");
    return kind;
}
int attributeKind()
{
    static const int kind = VrHostTesting::objectKind("attribute");
    return kind;
}
std::mutex g_liveMutex;
std::vector<VrTfClass*>& liveClasses()
{
    // Access it only under g_liveMutex. It is never freed, so a description destroyed while the
    // process exits can still remove itself.
    static auto* v = new std::vector<VrTfClass*>();
    return *v;
}
}  // namespace

VrTfVariant::VrTfVariant() = default;
VrTfVariant::~VrTfVariant() = default;
VrTfVariant::Type VrTfVariant::kVariantArray(unsigned base)
{
    VR_RECORD("kVariantArray(unsigned) " + std::to_string(base));
    // A base type of 1 gives 257.
    return Type(base + 256);
}
VrTfVariant::Type VrTfVariant::kVariantArray(Type base)
{
    VR_RECORD("kVariantArray(Type) " + std::to_string(int(base)));
    return Type(int(base) + 256);
}

VrTfCounted::VrTfCounted(int kind) : m_kind(kind)
{
    VrHostTesting::objectCreated(kind);
}
VrTfCounted::~VrTfCounted()
{
    // The derived part is already gone here, so the name comes from the stored kind number and not
    // from a virtual call.
    VR_RECORD(std::string("destroy ") + VrHostTesting::objectKindName(m_kind));
    VrHostTesting::objectDestroyed(m_kind);
}

VrRxObject* VrTfCounted::subQueryX(const VrRxClass* query) const
{
    if (vrrxIsAddRef(query)) {
        ++m_refs;
        return nullptr;
    }
    if (vrrxIsRelease(query)) {
        // fetch_sub returns the value before the subtraction, so 1 means this was the last
        // reference. The count starts at 1 for the creator, who therefore must not add one.
        if (m_refs.fetch_sub(1) == 1) delete this;
        return nullptr;
    }
    if (vrrxIsNumRefs(query)) return reinterpret_cast<VrRxObject*>(static_cast<intptr_t>(m_refs.load()));
    return VrRxObject::subQueryX(query);
}

// The owner is kept as a plain pointer without a reference; a counted one would form a cycle when
// the owner is the description that lists this attribute.
VrTfAttribute::VrTfAttribute(const VrString& name, VrRxObject* owner, const VrTfVariant& value)
    : VrTfCounted(attributeKind()), m_name(name), m_owner(owner), m_value(value)
{
}

VrTfProperty::VrTfProperty() = default;

VrTfClass::VrTfClass() : VrRxClass(L"", L"", nullptr) {}
VrTfClass::VrTfClass(const wchar_t* name) : VrRxClass(name, L"", nullptr) {}

VrTfClass::~VrTfClass()
{
    // Gives back the references taken over in initVrTfClass; the array members would free only
    // their buffers, not the elements. A description that was never completed has empty spans
    // here.
    for (VrTfProperty* p : properties()) vrrxRelease(p);
    for (VrTfAttribute* a : attributes()) vrrxRelease(a);
    // Descriptions constructed directly were neither counted nor listed, so they must not lower
    // the live count.
    if (m_counted) {
        VR_RECORD("destroy VrTfClass");
        VrHostTesting::objectDestroyed(classKind());
        std::lock_guard<std::mutex> lock(g_liveMutex);
        auto& v = liveClasses();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

VrRxObject* VrTfClass::subQueryX(const VrRxClass* query) const
{
    // Only descriptions made by createVrTfClass are counted; the host's own
    // classes live as long as the process.
    if (!m_counted) return nullptr;
    if (vrrxIsAddRef(query)) {
        ++m_refs;
        return nullptr;
    }
    if (vrrxIsRelease(query)) {
        if (m_refs.fetch_sub(1) == 1) delete this;
        return nullptr;
    }
    if (vrrxIsNumRefs(query)) return reinterpret_cast<VrRxObject*>(static_cast<intptr_t>(m_refs.load()));
    return nullptr;
}

VrTfClass* createVrTfClass()
{
    auto* cls = new VrTfClass();
    // Until this is set, subQueryX ignores add and release requests.
    cls->m_counted = true;
    VrHostTesting::objectCreated(classKind());
    {
        // The block frees g_liveMutex before VR_RECORD may take the recorder's mutex, so the two
        // are not held together.
        std::lock_guard<std::mutex> lock(g_liveMutex);
        liveClasses().push_back(cls);
    }
    VR_RECORD("createVrTfClass");
    return cls;
}

VrTfClass* initVrTfClass(VrTfClass* cls, const VrString& name, VrRxClass* parent,
                         const VrArrayEx<VrTfAttribute*>& attributes,
                         const VrArrayEx<VrTfProperty*>& properties, VrRxObject* (*ctor)(), bool)
{
    VR_RECORD("initVrTfClass " + VrHostTesting::narrow(name.kwszPtr()) + " parent " +
              VrHostTesting::narrow(parent ? parent->name() : L"(null)"));
    cls->m_name = name;
    // The parent is kept twice: myParent finds it by this name in the registry, while parent()
    // returns the pointer, held without a reference. With no parent the name is empty, which ends
    // the ancestry walk.
    cls->m_parentName = VrString(parent ? parent->name() : L"");
    cls->m_parent = parent;
    cls->m_ctor = ctor;
    // Copying shares the buffer and leaves the elements' own counts alone, so the caller's
    // references pass to the description and the caller must not release them.
    cls->m_attributes = attributes;
    cls->m_properties = properties;
    cls->m_complete = true;
    return cls;
}

VrTfAttribute* newVrTfAttribute(const VrString& name, VrRxObject* owner, const VrTfVariant& value)
{
    VR_RECORD("newVrTfAttribute " + VrHostTesting::narrow(name.kwszPtr()) + " " +
              (value.getBool() ? "true" : "false"));
    return new VrTfAttribute(name, owner, value);
}

std::vector<VrTfClass*> liveVrTfClasses()
{
    // The result is a copy made under the lock, but its pointers carry no references: a
    // description may be destroyed while the caller still holds the list.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return liveClasses();
}
