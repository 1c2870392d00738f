/*
 * Keeps one class description per name for the module and ties the service class to the host's
 * runtime class registry. A caller gets a slot from getClassPtr and fills it if empty; later calls
 * with that name get the same slot. The static methods share the objects in Globals, which cleanup
 * empties together.
 */
#include "frame/host_app_services.h"

#include "frame/module_globals.h"

namespace VrBm::Format::FORMAT_VERSION_NS::Internals {

VrRxClass* HostAppServices::gpDesc = nullptr;

VrRxClass* HostAppServices::desc()
{
    // A failed lookup leaves gpDesc null, so the next call searches again.
    if (!gpDesc) gpDesc = vrrxFindVrRxClass(L"HostAppServices");
    return gpDesc;
}

VrRxClass* HostAppServices::isA() const
{
    return desc();
}

HostAppServices* HostAppServices::cast(const VrRxObject* obj)
{
    if (!obj) return nullptr;
    return obj->isKindOf(desc()) ? const_cast<HostAppServices*>(static_cast<const HostAppServices*>(obj))
                                 : nullptr;
}

const wchar_t* HostAppServices::className()
{
    return L"HostAppServices";
}

void HostAppServices::rxInit()
{
    if (gpDesc) {
        if (VrRxClass* registered = vrrxFindVrRxClass(L"HostAppServices")) {
            // A repeated call is harmless while the registered class is still ours; a different
            // class under the name aborts.
            if (registered == gpDesc) return;
            vrrx_abort(L"Class mismatch");
        }
    }
    gpDesc = newVrRxClass(L"HostAppServices", VrRxObject::desc()->name(), 0, nullptr, nullptr, nullptr);
}

HostAppServices::HostAppServices() = default;
HostAppServices::HostAppServices(const HostAppServices&) : VrRxObject() {}
HostAppServices::HostAppServices(HostAppServices&&) : VrRxObject() {}
HostAppServices& HostAppServices::operator=(const HostAppServices&)
{
    return *this;
}
HostAppServices& HostAppServices::operator=(HostAppServices&&)
{
    return *this;
}
HostAppServices::~HostAppServices() = default;

VrSmartPtr<VrTfClass>& HostAppServices::getClassPtr(const VrString& name)
{
    ClassCache& cache = Globals::classCache();
    // First entry whose name does not precede the sought one.
    auto it = cache.lower_bound(name);
    // lower_bound already rules out smaller names, so this test means equal. With Door and Wall
    // cached, Floor stops at Wall, compares below it and is inserted before it.
    if (it != cache.end() && name.compare(it->first.kwszPtr()) >= 0) return it->second;
    return cache.emplace_hint(it, name, VrSmartPtr<VrTfClass>())->second;
}

void HostAppServices::cleanup()
{
    // The map holds plain pointers to descriptions, so it is cleared before they are released.
    Globals::storageMap().clear();
    Globals::emptyClassCache();
    Globals::cachedContainer().release();
}

}  // namespace VrBm::Format::FORMAT_VERSION_NS::Internals
