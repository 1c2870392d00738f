/*
 * Gives modules their default behaviour: the init and class hooks do nothing, the status is zero,
 * and the load count and lock flag are plain stored values that the base class itself never acts
 * on.
 */
#include "vrbase/module.h"

VrRxModule::VrRxModule() = default;
VrRxModule::VrRxModule(const VrRxModule&) = default;
VrRxModule& VrRxModule::operator=(const VrRxModule&) = default;
VrRxModule::~VrRxModule() = default;

VrRxClass* VrRxModule::isA() const
{
    // Registered once, on the first call; isKindOf compares class pointers, so each call must
    // return the same one.
    static VrRxClass* cls = newVrRxClass(L"VrRxModule", L"VrRxObject", 0, nullptr, nullptr, nullptr);
    return cls;
}
void VrRxModule::initApp() {}
void VrRxModule::uninitApp() {}
void VrRxModule::addRxClass(VrRxClass*) {}
void VrRxModule::delRxClass(VrRxClass*) {}
bool VrRxModule::isVrxExtend() const
{
    return false;
}
void VrRxModule::addLoadReference()
{
    ++m_loadRefs;
}
void VrRxModule::releaseLoadReference()
{
    // Only the number changes; reaching zero calls neither uninitApp nor destroyModule.
    --m_loadRefs;
}
int32_t VrRxModule::loadReference() const
{
    return m_loadRefs;
}
bool VrRxModule::isApplicationLocked() const
{
    return m_locked;
}
void VrRxModule::setApplicationLock(bool locked)
{
    m_locked = locked;
}
int VrRxModule::status() const
{
    return 0;
}
