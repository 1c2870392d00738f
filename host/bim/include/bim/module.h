// The module base class of the BIM modules and the module template that
// completes a module class.
#pragma once

#include <atomic>
#include <string>

#include "bim/export.h"
#include "vrbase/module.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <link.h>
#endif

class VRBIM_API VrBmModule : public VrRxModule {
public:
    VrBmModule();
    VrBmModule(const VrBmModule& other);
    VrBmModule& operator=(const VrBmModule& other);
    ~VrBmModule() override;
    void initApp() override;
    void uninitApp() override;

    // How many loads of a host module are outstanding (for tests).
    static int dependencyCount(const wchar_t* name);

protected:
    void loadDependency(const VrString& name);
    void UnloadDependency(const VrString& name);
};

// Completes module class M with its load-reference counter, module handle
// and the module's singleton.
template <class M, class B>
class KtRxWin32Module : public M {
public:
    explicit KtRxWin32Module(VrModuleHandle handle) : m_nLoadRefs(0), m_hModule(handle) {}

    static KtRxWin32Module* s_pModule;

    VrModuleHandle moduleHandle() const override { return m_hModule; }
    void destroyModule() override
    {
        KtRxWin32Module* self = this;
        s_pModule = nullptr;
        delete self;
    }
    VrString moduleFileName() const override
    {
        wchar_t path[260] = {0};
#if defined(_WIN32)
        GetModuleFileNameW(m_hModule, path, 260);
#else
        struct link_map* map = nullptr;
        if (m_hModule && dlinfo(m_hModule, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
            size_t i = 0;
            for (const char* s = map->l_name; *s && i + 1 < 260; ++s) path[i++] = wchar_t((unsigned char)*s);
            path[i] = 0;
        }
#endif
        return VrString(path);
    }
    void addLoadReference() override
    {
        m_nLoadRefs.fetch_add(1);
    }
    void releaseLoadReference() override
    {
        m_nLoadRefs.fetch_sub(1);
    }
    int32_t loadReference() const override
    {
        return m_nLoadRefs.load();
    }

private:
    std::atomic<int32_t> m_nLoadRefs;
    VrModuleHandle m_hModule;
};
