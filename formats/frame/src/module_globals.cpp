#include "frame/module_globals.h"

namespace VrBm::Format::FORMAT_VERSION_NS::Internals::Globals {

namespace {
// Created at load in this order; destroyed at unload in the reverse order:
// storage map, cached container, class cache.
struct ClassCacheHolder {
    ClassCache cache;
    ~ClassCacheHolder() { emptyClassCache(); }
} g_classCache;
VrSmartPtr<ClassesContainer> g_container;
StorageMap g_storages;
}  // namespace

ClassCache& classCache()
{
    return g_classCache.cache;
}
VrSmartPtr<ClassesContainer>& cachedContainer()
{
    return g_container;
}
StorageMap& storageMap()
{
    return g_storages;
}

void emptyClassCache()
{
    ClassCache& cache = g_classCache.cache;
    while (!cache.empty()) cache.erase(std::prev(cache.end()));
}

}  // namespace VrBm::Format::FORMAT_VERSION_NS::Internals::Globals
