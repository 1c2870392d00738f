/*
 * Implements the property description as a plain store: each setter records its call for the tests
 * and then keeps the value. The setters for modes, size, complex type and item property also raise
 * a flag that the getters in the header consult.
 */
#include <string>

#include "bim/runtime_classes.h"
#include "bim/runtime_property.h"

using VrHostTesting::narrow;

namespace {
std::string nameOf(const VrRxClass* cls)
{
    return cls ? narrow(cls->name()) : std::string("(null)");
}
}  // namespace

VrRxClass* VrBmRuntimeProperty::isA() const
{
    static VrRxClass* cls = newVrRxClass(L"VrBmRuntimeProperty", L"VrRxObject", 0, nullptr, nullptr, nullptr);
    return cls;
}
VrTfClass* VrBmRuntimeProperty::owner() const
{
    return m_owner;
}
VrTfVariant::Type VrBmRuntimeProperty::type() const
{
    return m_type;
}
const VrString& VrBmRuntimeProperty::name() const
{
    return m_name;
}
VrSmartPtr<VrTfAttributesContainer> VrBmRuntimeProperty::attributes() const
{
    return {};
}
VrTfVariant VrBmRuntimeProperty::defaultItemValue() const
{
    return {};
}
Vorl::ErrorStatus VrBmRuntimeProperty::getValue(const VrTfObject*, VrTfVariant&) const
{
    return Vorl::eOk;
}
Vorl::ErrorStatus VrBmRuntimeProperty::setValue(VrTfObject*, const VrTfVariant&) const
{
    return Vorl::eOk;
}

void VrBmRuntimeProperty::setName(const VrString& name)
{
    VR_RECORD("setName " + narrow(name.kwszPtr()));
    m_name = name;
}
void VrBmRuntimeProperty::setFieldType(FieldType value)
{
    VR_RECORD("setFieldType " + std::to_string(int(value)));
    m_hasFieldType = true;
    m_fieldType = value;
}
void VrBmRuntimeProperty::setLoadingMode(LoadingMode value)
{
    VR_RECORD("setLoadingMode " + std::to_string(int(value)));
    m_hasLoadingMode = true;
    m_loadingMode = value;
}
void VrBmRuntimeProperty::setItemMode(ItemMode value)
{
    VR_RECORD("setItemMode " + std::to_string(int(value)));
    m_hasItemMode = true;
    m_itemMode = value;
}
void VrBmRuntimeProperty::setType(VrTfVariant::Type value)
{
    VR_RECORD("setType " + std::to_string(int(value)));
    m_type = value;
}
// Setting 0 still counts as set, so schema-dump prints 0 for it and null for a property without a
// size.
void VrBmRuntimeProperty::setSize(int value)
{
    VR_RECORD("setSize " + std::to_string(value));
    m_hasSize = true;
    m_size = value;
}
void VrBmRuntimeProperty::setComplexTypeInfo(VrTfClass* cls)
{
    // A null class is accepted and recorded as "(null)".
    VR_RECORD("setComplexTypeInfo " + nameOf(cls));
    m_hasComplexType = true;
    m_complexType = cls;
}
void VrBmRuntimeProperty::setOwner(VrTfClass* cls)
{
    VR_RECORD("setOwner");
    m_owner = cls;
}
void VrBmRuntimeProperty::setRefPropertyInfo(VrBmRuntimeProperty* item)
{
    VR_RECORD("setRefPropertyInfo");
    // Takes over the caller's reference without adding one. The previous item is released unless
    // the same pointer is passed again, since releasing it then could destroy the item that is
    // about to be stored.
    if (m_hasRefProperty && m_refProperty && m_refProperty != item) vrrxRelease(m_refProperty);
    m_hasRefProperty = true;
    m_refProperty = item;
}

VrTfClass* VrBmDynamicObject::desc()
{
    // Recorded on each call, although the class is looked up just once.
    VR_RECORD("VrBmDynamicObject::desc");
    static VrTfClass* const cls = vrbmRuntimeClass(L"VrBmDynamicObject");
    return cls;
}
