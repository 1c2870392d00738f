// Base class of the host's loadable modules.
#pragma once

#include <cstdint>

#include "vrbase/rx.h"

#if defined(_WIN32)
#include <windows.h>
using VrModuleHandle = HINSTANCE;
#else
using VrModuleHandle = void*;
#endif

// A concrete module must supply the handle, the file name and destroyModule, which are pure
// virtual here; the other virtuals have defaults. The protected constructors let a module exist
// only as part of a derived class.
class VRBASE_API VrRxModule : public VrRxObject {
public:
    ~VrRxModule() override;
    VrRxClass* isA() const override;
    virtual VrModuleHandle moduleHandle() const = 0;
    virtual void destroyModule() = 0;
    virtual void initApp();
    virtual void uninitApp();
    virtual VrString moduleFileName() const = 0;
    virtual void addRxClass(VrRxClass* cls);
    virtual void delRxClass(VrRxClass* cls);
    virtual bool isVrxExtend() const;
    virtual void addLoadReference();
    virtual void releaseLoadReference();
    virtual int32_t loadReference() const;
    virtual bool isApplicationLocked() const;
    virtual void setApplicationLock(bool locked);
    virtual int status() const;

protected:
    VrRxModule();
    VrRxModule(const VrRxModule&);
    VrRxModule& operator=(const VrRxModule&);

private:
    // Starts at zero, so a new module counts no load until addLoadReference is called.
    int32_t m_loadRefs = 0;
    bool m_locked = false;
};
