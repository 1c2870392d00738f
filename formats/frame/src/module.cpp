// The module object and the two entry points the host's module manager calls.
#include "bim/module.h"
#include "frame/host_app_services.h"

// Exported whole, its special members included; the module object itself is
// the KtRxWin32Module that completes it.
class FORMAT_API FORMAT_MODULE_CLASS : public VrBmModule {
public:
    FORMAT_MODULE_CLASS();
    FORMAT_MODULE_CLASS(const FORMAT_MODULE_CLASS& other);
    FORMAT_MODULE_CLASS(FORMAT_MODULE_CLASS&& other);
    FORMAT_MODULE_CLASS& operator=(const FORMAT_MODULE_CLASS& other);
    FORMAT_MODULE_CLASS& operator=(FORMAT_MODULE_CLASS&& other);
    ~FORMAT_MODULE_CLASS() override;

    void initApp() override;
    void uninitApp() override;
};

FORMAT_MODULE_CLASS::FORMAT_MODULE_CLASS() = default;
// The module class has no state of its own: moving is copying the base.
FORMAT_MODULE_CLASS::FORMAT_MODULE_CLASS(const FORMAT_MODULE_CLASS& other) : VrBmModule(other) {}
FORMAT_MODULE_CLASS::FORMAT_MODULE_CLASS(FORMAT_MODULE_CLASS&& other) : VrBmModule(other) {}
FORMAT_MODULE_CLASS& FORMAT_MODULE_CLASS::operator=(const FORMAT_MODULE_CLASS& other)
{
    VrBmModule::operator=(other);
    return *this;
}
FORMAT_MODULE_CLASS& FORMAT_MODULE_CLASS::operator=(FORMAT_MODULE_CLASS&& other)
{
    VrBmModule::operator=(other);
    return *this;
}
FORMAT_MODULE_CLASS::~FORMAT_MODULE_CLASS() = default;

void FORMAT_MODULE_CLASS::initApp()
{
    VrBmModule::initApp();
    loadDependency(VrString(L"ZB_Base"));
    loadDependency(VrString(L"ZB_LoaderBase"));
}

// The class cache goes first: what it releases belongs to the host modules
// unloaded after it.
void FORMAT_MODULE_CLASS::uninitApp()
{
    VrBm::Format::FORMAT_VERSION_NS::Internals::HostAppServices::cleanup();
    VrBmModule::uninitApp();
    UnloadDependency(VrString(L"ZB_Base"));
    UnloadDependency(VrString(L"ZB_LoaderBase"));
}

using ModuleObject = KtRxWin32Module<FORMAT_MODULE_CLASS, FORMAT_MODULE_CLASS>;
template <>
ModuleObject* ModuleObject::s_pModule = nullptr;

extern "C" FORMAT_API int vrrxGetApiVersion(int32_t* major, int32_t* minor, int32_t* build, int32_t* patch)
{
    *major = 25;
    *minor = 0;
    *build = 0;
    *patch = 0;
    return 0;
}

extern "C" FORMAT_API VrRxModule* vrrxCreateModuleObject(VrModuleHandle* handle)
{
    if (ModuleObject::s_pModule) return ModuleObject::s_pModule;
    const VrModuleHandle h = *handle;
    ModuleObject::s_pModule = new ModuleObject(h);
    *handle = nullptr;
    return ModuleObject::s_pModule;
}
