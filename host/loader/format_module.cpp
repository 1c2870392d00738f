/*
 * Loads a format module and binds its functions by exported name. The constructor opens the file,
 * resolves the two plain entry points, probes one export to learn the version namespace, and
 * resolves the other members under it. If an export is missing it unloads the file and throws, so
 * a constructed object has every function pointer set. The wrapper methods call straight into the
 * module and may be used only until unload.
 */
#include "format_module.h"

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#endif

namespace VrHost {

namespace {

// Builds an Itanium C++ ABI name, in which each identifier follows its length. The 11 characters
// of version2024 and the tail 9containerEv give
// _ZN4VrBm6Format11version20249Internals15HostAppServices9containerEv, where the final v means no
// parameters.
std::string member(const std::string& ns, const char* mangledTail)
{
    // VrBm::Format::<ns>::Internals::HostAppServices::<member>
    return "_ZN4VrBm6Format" + std::to_string(ns.size()) + ns + "9Internals15HostAppServices" + mangledTail;
}

std::string lastError()
{
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#else
    // dlerror clears its message when read, so it is called once and the pointer kept.
    const char* e = dlerror();
    return e ? e : "unknown error";
#endif
}

}  // namespace

FormatModule::FormatModule(const std::string& path) : m_path(path)
{
#if defined(_WIN32)
    std::wstring wide(path.begin(), path.end());
    m_handle = LoadLibraryW(wide.c_str());
#else
    char resolved[PATH_MAX];
    // dlopen searches the library directories for a name without a slash, so the path is made
    // absolute first. If that fails, the path is passed as given.
    const std::string full = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // module's names from serving other modules.
    m_handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!m_handle) throw LoadError(path + ": cannot be loaded as a module (" + lastError() + ")");

    try {
        m_getApiVersion = reinterpret_cast<decltype(m_getApiVersion)>(symbol("vrrxGetApiVersion"));
        m_create = reinterpret_cast<decltype(m_create)>(symbol("vrrxCreateModuleObject"));
        // The first namespace found wins. The lookup is done directly because symbol() throws on a
        // miss, which is normal here.
        for (const char* ns : {"version2024", "version2018", "version2016"}) {
            const std::string probe = member(ns, "9containerEv");
#if defined(_WIN32)
            const bool found = GetProcAddress(HMODULE(m_handle), probe.c_str()) != nullptr;
#else
            const bool found = dlsym(m_handle, probe.c_str()) != nullptr;
#endif
            if (found) {
                m_namespace = ns;
                break;
            }
        }
        if (m_namespace.empty())
            throw LoadError(path + ": not a format module: HostAppServices::container is not exported");
        m_container =
            reinterpret_cast<decltype(m_container)>(symbol(member(m_namespace, "9containerEv").c_str()));
        m_unusedStorages = reinterpret_cast<decltype(m_unusedStorages)>(
            symbol(member(m_namespace, "14unusedStoragesEv").c_str()));
        m_getClassPtr = reinterpret_cast<decltype(m_getClassPtr)>(
            symbol(member(m_namespace, "11getClassPtrERK8VrString").c_str()));
        m_cleanup = reinterpret_cast<decltype(m_cleanup)>(symbol(member(m_namespace, "7cleanupEv").c_str()));
    } catch (...) {
        // The destructor does not run when the constructor throws, so the file is released here.
        unload();
        throw;
    }
}

FormatModule::~FormatModule()
{
    unload();
}

void* FormatModule::symbol(const char* name) const
{
#if defined(_WIN32)
    void* p = reinterpret_cast<void*>(GetProcAddress(HMODULE(m_handle), name));
#else
    void* p = dlsym(m_handle, name);
#endif
    if (!p) throw LoadError(m_path + ": not a format module: the export " + name + " is missing");
    return p;
}

int FormatModule::getApiVersion(int32_t out[4]) const
{
    return m_getApiVersion(&out[0], &out[1], &out[2], &out[3]);
}

VrRxModule* FormatModule::createModuleObject()
{
    // The module gets the address of a copy, so it cannot change m_handle.
    VrModuleHandle h = m_handle;
    m_object = m_create(&h);
    return m_object;
}

VrSmartPtr<VrBm::Format::ClassesContainer> FormatModule::container() const
{
    return m_container();
}
const std::map<int, VrTfClass*>& FormatModule::unusedStorages() const
{
    return m_unusedStorages();
}
VrSmartPtr<VrTfClass>& FormatModule::getClassPtr(const VrString& name) const
{
    return m_getClassPtr(name);
}
void FormatModule::cleanup() const
{
    m_cleanup();
}

// Clearing the handle makes a second call do nothing, so an explicit unload and the destructor
// close the file once. The function pointers keep their values, so no wrapper may be called
// afterwards.
void FormatModule::unload()
{
    if (!m_handle) return;
#if defined(_WIN32)
    FreeLibrary(HMODULE(m_handle));
#else
    dlclose(m_handle);
#endif
    m_handle = nullptr;
    m_object = nullptr;
}

}  // namespace VrHost
