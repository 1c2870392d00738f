// VrBmRuntimeProperty: the property description of the BIM type framework.
#pragma once

#include <cstdint>

#include "bim/export.h"
#include "vrbase/recorder.h"
#include "vrbase/typeframework.h"

class VrTfObject;
class VrTfAttributesContainer;

// Keeps what the setters were given. The m_has flags tell a value that was set to 0 from one that
// was not set, which the value alone cannot show.
class VRBIM_API VrBmRuntimeProperty : public VrTfProperty {
public:
    // These enums list no values, but their fixed underlying type lets them carry any int, so a
    // module's numbers pass through unchanged.
    enum FieldType : int {};
    enum LoadingMode : int {};
    enum ItemMode : int {};

    VrBmRuntimeProperty() { VrHostTesting::objectCreated(kind()); }
    // Releases the item property and the attributes the property holds.
    ~VrBmRuntimeProperty() override
    {
        // The item and the attributes are the references released here; the owner and the complex
        // type are plain pointers and are left alone.
        if (m_hasRefProperty && m_refProperty) {
            vrrxRelease(m_refProperty);
            m_refProperty = nullptr;
        }
        if (m_attributes) {
            vrrxRelease(m_attributes);
            m_attributes = nullptr;
        }
        VrHostTesting::objectDestroyed(kind());
    }

    VrRxClass* isA() const override;
    VrTfClass* owner() const override;
    VrTfVariant::Type type() const override;
    const VrString& name() const override;
    virtual VrSmartPtr<VrTfAttributesContainer> attributes() const;
    virtual VrTfVariant defaultItemValue() const;
    virtual Vorl::ErrorStatus getValue(const VrTfObject* obj, VrTfVariant& value) const;
    virtual Vorl::ErrorStatus setValue(VrTfObject* obj, const VrTfVariant& value) const;

    void setName(const VrString& name);
    void setFieldType(FieldType value);
    void setLoadingMode(LoadingMode value);
    void setItemMode(ItemMode value);
    void setType(VrTfVariant::Type value);
    void setSize(int value);
    void setComplexTypeInfo(VrTfClass* cls);
    void setOwner(VrTfClass* cls);
    // The owner keeps the item's reference.
    void setRefPropertyInfo(VrBmRuntimeProperty* item);

    bool hasFieldType() const { return m_hasFieldType; }
    // Gives 0 when nothing was set, so ask hasFieldType() first where that matters; the loading
    // mode, item mode and size work the same way.
    int fieldType() const { return m_fieldType; }
    bool hasLoadingMode() const { return m_hasLoadingMode; }
    int loadingMode() const { return m_loadingMode; }
    bool hasItemMode() const { return m_hasItemMode; }
    int itemMode() const { return m_itemMode; }
    bool hasSize() const { return m_hasSize; }
    int size() const { return m_size; }
    // Null stands both for a type that was not set and for one set to null.
    VrTfClass* complexTypeInfo() const { return m_hasComplexType ? m_complexType : nullptr; }
    VrBmRuntimeProperty* refPropertyInfo() const { return m_hasRefProperty ? m_refProperty : nullptr; }

private:
    // The kind is registered on first use and then reused, so the constructor and destructor count
    // under the same number.
    static int kind()
    {
        static const int k = VrHostTesting::objectKind("property");
        return k;
    }

    VrString m_name;
    VrTfClass* m_owner = nullptr;
    VrTfVariant::Type m_type{};
    VrRxObject* m_attributes = nullptr;
    bool m_hasComplexType = false;
    VrTfClass* m_complexType = nullptr;
    bool m_hasRefProperty = false;
    // Holds a reference that setRefPropertyInfo() releases on replacement and the destructor
    // releases at the end.
    VrBmRuntimeProperty* m_refProperty = nullptr;
    bool m_hasFieldType = false;
    int32_t m_fieldType = 0;
    bool m_hasLoadingMode = false;
    int32_t m_loadingMode = 0;
    bool m_hasItemMode = false;
    int32_t m_itemMode = 0;
    bool m_hasSize = false;
    int32_t m_size = 0;
};

// Root class of the persisted BIM objects.
class VRBIM_API VrBmDynamicObject {
public:
    static VrTfClass* desc();
};
