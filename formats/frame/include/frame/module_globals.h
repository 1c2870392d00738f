// The module-wide objects behind HostAppServices: the class cache, the
// cached classes container and the unused-storages map.
#pragma once

#include <map>

#include "frame/host_app_services.h"

namespace VrBm::Format::FORMAT_VERSION_NS::Internals {

struct NameOrder {
    bool operator()(const VrString& a, const VrString& b) const { return a.compare(b.kwszPtr()) < 0; }
};

using ClassCache = std::map<VrString, VrSmartPtr<VrTfClass>, NameOrder>;
using StorageMap = std::map<UnusedStorages::Enum, VrTfClass*>;

namespace Globals {
ClassCache& classCache();
VrSmartPtr<ClassesContainer>& cachedContainer();
StorageMap& storageMap();
// Erases the entries from the greatest name to the least, releasing each
// description.
void emptyClassCache();
}  // namespace Globals

}  // namespace VrBm::Format::FORMAT_VERSION_NS::Internals
