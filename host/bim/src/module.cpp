/*
 * Counts outstanding dependency loads by name in one process-wide table, guarded by a mutex and
 * shared by all module objects; loading adds one and unloading takes one away.
 */
#include "bim/module.h"

#include <map>
#include <mutex>
#include <string>

#include "vrbase/recorder.h"

namespace {
std::mutex g_mutex;
std::map<std::wstring, int>& dependencies()
{
    // The map is deliberately not deleted, so it can still be used while static objects are being
    // destroyed.
    static auto* deps = new std::map<std::wstring, int>();
    return *deps;
}
}  // namespace

VrBmModule::VrBmModule() = default;
VrBmModule::VrBmModule(const VrBmModule& other) = default;
VrBmModule& VrBmModule::operator=(const VrBmModule& other) = default;
VrBmModule::~VrBmModule() = default;

void VrBmModule::initApp()
{
    VR_RECORD("VrBmModule::initApp");
}
void VrBmModule::uninitApp()
{
    VR_RECORD("VrBmModule::uninitApp");
}

void VrBmModule::loadDependency(const VrString& name)
{
    VR_RECORD("loadDependency " + VrHostTesting::narrow(name.kwszPtr()));
    std::lock_guard<std::mutex> lock(g_mutex);
    ++dependencies()[name.kwszPtr()];
}

void VrBmModule::UnloadDependency(const VrString& name)
{
    VR_RECORD("UnloadDependency " + VrHostTesting::narrow(name.kwszPtr()));
    std::lock_guard<std::mutex> lock(g_mutex);
    --dependencies()[name.kwszPtr()];
}

// Searches instead of indexing, so asking about an unknown name adds no entry.
int VrBmModule::dependencyCount(const wchar_t* name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = dependencies().find(name);
    return it == dependencies().end() ? 0 : it->second;
}
