// Loads a format module the way the host does: entry points by their
// undecorated names, HostAppServices by its exported static members.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "bim/classes_container.h"
#include "vrbase/module.h"

namespace VrHost {

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormatModule {
public:
    // Loads the file and resolves every export; throws LoadError naming the
    // file and what is wrong with it.
    explicit FormatModule(const std::string& path);
    ~FormatModule();
    FormatModule(const FormatModule&) = delete;
    FormatModule& operator=(const FormatModule&) = delete;

    const std::string& path() const { return m_path; }
    // version2024, version2018 or version2016.
    const std::string& versionNamespace() const { return m_namespace; }

    int getApiVersion(int32_t out[4]) const;
    VrRxModule* createModuleObject();
    VrRxModule* moduleObject() const { return m_object; }
    VrModuleHandle handle() const { return m_handle; }

    VrSmartPtr<VrBm::Format::ClassesContainer> container() const;
    const std::map<int, VrTfClass*>& unusedStorages() const;
    VrSmartPtr<VrTfClass>& getClassPtr(const VrString& name) const;
    void cleanup() const;

    // Unloads the module file; the module object must be gone by then.
    void unload();

private:
    void* symbol(const char* name) const;

    std::string m_path;
    std::string m_namespace;
    VrModuleHandle m_handle = nullptr;
    VrRxModule* m_object = nullptr;
    int (*m_getApiVersion)(int32_t*, int32_t*, int32_t*, int32_t*) = nullptr;
    VrRxModule* (*m_create)(VrModuleHandle*) = nullptr;
    VrSmartPtr<VrBm::Format::ClassesContainer> (*m_container)() = nullptr;
    const std::map<int, VrTfClass*>& (*m_unusedStorages)() = nullptr;
    VrSmartPtr<VrTfClass>& (*m_getClassPtr)(const VrString&) = nullptr;
    void (*m_cleanup)() = nullptr;
};

}  // namespace VrHost
