// HostAppServices: the static service class through which the host reaches a
// format module's class cache, class registry and unused-storages map.
#pragma once

#include <map>

#include "bim/classes_container.h"
#include "frame/format_config.h"
#include "vrbase/rx.h"
#include "vrbase/typeframework.h"

namespace VrBm::Format::FORMAT_VERSION_NS {

namespace UnusedStorages {
// The owner class's id in this version's registry minus 12.
enum Enum : int {};
}  // namespace UnusedStorages

namespace Internals {

class FORMAT_API HostAppServices : public VrRxObject {
public:
    static VrRxClass* gpDesc;

    static VrRxClass* desc();
    VrRxClass* isA() const override;
    static HostAppServices* cast(const VrRxObject* obj);
    static const wchar_t* className();
    static void rxInit();

    HostAppServices();
    HostAppServices(const HostAppServices& other);
    HostAppServices(HostAppServices&& other);
    HostAppServices& operator=(const HostAppServices& other);
    HostAppServices& operator=(HostAppServices&& other);
    ~HostAppServices() override;

    // Lookup-or-insert in the class cache: the entry's slot, empty for a name
    // that was not there. The reference stays valid until cleanup().
    static VrSmartPtr<VrTfClass>& getClassPtr(const VrString& name);
    static void cleanup();
    static const std::map<UnusedStorages::Enum, VrTfClass*>& unusedStorages();
    static VrSmartPtr<ClassesContainer> container();
};

}  // namespace Internals
}  // namespace VrBm::Format::FORMAT_VERSION_NS
