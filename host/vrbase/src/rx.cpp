/*
 * Keeps the registry of runtime classes by name and carries reference counting through one virtual
 * call. vrrxAddRef, vrrxRelease and vrrxNumRefs pass the address of a private query class to
 * queryX; an object's subQueryX recognises it with the matching vrrxIs function and acts on its
 * own counter. Ancestry is resolved by name in the registry at each step. Allocation counts its
 * calls so that tests can make it fail from a chosen one.
 */
#include "vrbase/rx.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "vrbase/array.h"
#include "vrbase/recorder.h"

namespace {

// Registered runtime classes by name. Intentionally never destroyed: classes
// stay valid for every module until the process ends.
std::map<std::wstring, VrRxClass*>& registry()
{
    static auto* classes = new std::map<std::wstring, VrRxClass*>();
    return *classes;
}

// The query classes of the reference-count protocol.
VrRxClass& addRefQuery()
{
    // The address alone identifies the query. Built directly rather than by newVrRxClass, it never
    // enters the registry and cannot be found by name.
    static VrRxClass q(L"VrRxAddRefQuery", L"", nullptr);
    return q;
}
VrRxClass& releaseQuery()
{
    static VrRxClass q(L"VrRxReleaseQuery", L"", nullptr);
    return q;
}
VrRxClass& numRefsQuery()
{
    static VrRxClass q(L"VrRxNumRefsQuery", L"", nullptr);
    return q;
}

std::atomic<long> g_allocCalls{0};
std::atomic<long> g_failFrom{0};

}  // namespace

// Each empty array adds a reference here and drops it later, so the count may return to zero;
// release never frees this object. With no slots allocated, the first append has to grow, and it
// inherits the step of 8: for n = 1, c is 1 + 8 = 9 and the capacity (8 / 8) * 8 = 8.
VrArrayBuffer VrArrayBuffer::g_empty_array_buffer{{0}, 8, 0, 0};

VrRxObject::VrRxObject() = default;
VrRxObject::~VrRxObject() = default;
VrRxClass* VrRxObject::isA() const
{
    return desc();
}
VrRxObject* VrRxObject::clone() const
{
    return nullptr;
}
Vorl::ErrorStatus VrRxObject::copyFrom(const VrRxObject*)
{
    return Vorl::eOk;
}
bool VrRxObject::isEqualTo(const VrRxObject* other) const
{
    return other == this;
}
VrRx::Ordering VrRxObject::comparedTo(const VrRxObject*) const
{
    return VrRx::kNotOrderable;
}
VrRxObject* VrRxObject::subQueryX(const VrRxClass*) const
{
    // Null also reads as a count of 0 in vrrxNumRefs, so objects without a counter report no
    // references.
    return nullptr;
}

VrRxClass* VrRxObject::desc()
{
    // The empty parent name makes myParent return null, which ends the walk in isKindOf.
    static VrRxClass* cls = newVrRxClass(L"VrRxObject", L"", 0, nullptr, nullptr, nullptr);
    return cls;
}

bool VrRxObject::isKindOf(const VrRxClass* cls) const
{
    if (!cls) return false;
    // Parents are looked up by name but compared by pointer, so once a parent class is replaced
    // under its name, the old pointer no longer matches as an ancestor.
    for (VrRxClass* c = isA(); c; c = c->myParent())
        if (c == cls) return true;
    return false;
}

VrRxClass::VrRxClass(const wchar_t* name, const wchar_t* parentName, Constructor ctor)
    : m_name(name), m_parentName(parentName), m_ctor(ctor)
{
}
VrRxClass::~VrRxClass() = default;

VrRxClass* VrRxClass::myParent() const
{
    if (m_parentName.isEmpty()) return nullptr;
    return vrrxFindVrRxClass(m_parentName.kwszPtr());
}

VrRxObject* VrRxClass::create() const
{
    return m_ctor ? m_ctor() : nullptr;
}

VrRxClass* VrRxClass::isA() const
{
    static VrRxClass* cls = newVrRxClass(L"VrRxClass", L"VrRxObject", 0, nullptr, nullptr, nullptr);
    return cls;
}

VrRxClass* vrrxFindVrRxClass(const wchar_t* name)
{
    auto& r = registry();
    auto it = r.find(name ? name : L"");
    return it == r.end() ? nullptr : it->second;
}

VrRxClass* newVrRxClass(const wchar_t* name, const wchar_t* parentName, int, VrRxObject* (*ctor)(),
                        const wchar_t*, const wchar_t*)
{
    auto* cls = new VrRxClass(name, parentName ? parentName : L"", ctor);
    // A later registration under the same name replaces the earlier one; the
    // replaced class stays allocated because modules may still hold it.
    registry()[name] = cls;
    return cls;
}

void deleteVrRxClass(VrRxClass* cls)
{
    // Searches by pointer, not by name: a class already replaced under its name is not found, and
    // its successor stays registered. The class object itself is not freed.
    auto& r = registry();
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it->second == cls) {
            r.erase(it);
            return;
        }
}

void vrrx_abort(const wchar_t* message)
{
    std::fprintf(stderr, "vrrx_abort: %s\n", VrHostTesting::narrow(message).c_str());
    std::fflush(stderr);
    std::abort();
}

void vrrxAddRef(VrRxObject* obj)
{
    if (obj) obj->queryX(&addRefQuery());
}
void vrrxRelease(VrRxObject* obj)
{
    if (obj) obj->queryX(&releaseQuery());
}
long vrrxNumRefs(const VrRxObject* obj)
{
    // The count travels back in the pointer's value, which must never be dereferenced.
    return obj ? long(reinterpret_cast<intptr_t>(obj->queryX(&numRefsQuery()))) : 0;
}
bool vrrxIsAddRef(const VrRxClass* q)
{
    return q == &addRefQuery();
}
bool vrrxIsRelease(const VrRxClass* q)
{
    return q == &releaseQuery();
}
bool vrrxIsNumRefs(const VrRxClass* q)
{
    return q == &numRefsQuery();
}

void* vrrxAlloc(size_t bytes)
{
    // Counting before the test makes the first call number 1: with a limit of 3, calls 1 and 2
    // allocate, and call 3 and later ones return null.
    const long call = ++g_allocCalls;
    const long failFrom = g_failFrom.load();
    if (failFrom > 0 && call >= failFrom) return nullptr;
    return std::malloc(bytes);
}

void vrrxFree(void* p)
{
    std::free(p);
}

namespace VrHostTesting {
void failAllocationsFrom(long n)
{
    // Restarting the count makes n relative to this call rather than to the start of the process.
    g_allocCalls = 0;
    g_failFrom = n;
}
}  // namespace VrHostTesting
