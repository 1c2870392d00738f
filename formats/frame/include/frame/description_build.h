// The steps every class-description function takes, in the order the host
// relies on. Generated description functions are straight-line calls of
// these helpers, one line per property.
#pragma once

#include <climits>
#include <optional>

#include "bim/classes_container.h"
#include "bim/runtime_classes.h"
#include "bim/runtime_property.h"
#include "frame/host_app_services.h"
#include "vrbase/typeframework.h"

namespace VrBm::Format {

// The property codes the schema rules speak of, by name; the schema
// generator keeps the same table and writes these names.
enum FieldTypeCode : int { kFieldTypeText = 8, kFieldTypeItemOwner = 13, kFieldTypeComplex = 14 };
enum LoadingModeCode : int { kLoadingModeDefault = 0 };
enum ItemModeCode : int { kItemModeSingle = 0, kItemModeSized = 1, kItemModeArray = 5, kItemModeText = 6 };

}  // namespace VrBm::Format

namespace VrBm::Format::FORMAT_VERSION_NS {

using Property = VrRxObjectImpl<VrBmRuntimeProperty, VrBmRuntimeProperty>;
using DescribeFn = VrTfClass* (*)();
constexpr int kNoSize = INT_MIN;

// Where a new property object's count is set: in place, or through
// VrRxObjectImpl::initRefCount.
enum class CountInit { kInPlace, kOutOfLine };
constexpr CountInit kCountOutOfLine = CountInit::kOutOfLine;

// A new property object whose one reference the smart pointer holds.
inline VrSmartPtr<Property>* createRuntimeProperty(VrSmartPtr<Property>* holder,
                                                   CountInit count = CountInit::kInPlace)
{
    if (count == CountInit::kInPlace) {
        *holder = VrSmartPtr<Property>::adopt(new Property());
    } else {
        Property* p = new Property(Property::CountLater{});
        Property::initRefCount(p->refCounter());
        *holder = VrSmartPtr<Property>::adopt(p);
    }
    return holder;
}

class DescriptionBuild;

// One property under construction; its holder keeps the reference until the
// property is appended.
class PropertyBuild {
public:
    PropertyBuild(DescriptionBuild& owner, const wchar_t* name, int fieldType, int loadingMode, int itemMode,
                  int type, CountInit count)
        : m_owner(owner)
    {
        createRuntimeProperty(&m_property, count);
        m_property->setName(VrString(name));
        setModes(m_property.get(), fieldType, loadingMode, itemMode, type);
    }
    PropertyBuild(const PropertyBuild&) = delete;

    PropertyBuild& size(int value)
    {
        m_property->setSize(value);
        return *this;
    }
    PropertyBuild& complex(DescribeFn describe)
    {
        m_property->setComplexTypeInfo(describe());
        return *this;
    }
    PropertyBuild& complexCommon(unsigned commonId)
    {
        setCommon(m_property.get(), commonId);
        return *this;
    }
    PropertyBuild& item(int fieldType, int loadingMode, int itemMode, int type, int itemSize)
    {
        createRuntimeProperty(&m_item);
        m_item->setName(VrString(L""));
        setModes(m_item.get(), fieldType, loadingMode, itemMode, type);
        if (itemSize != kNoSize) m_item->setSize(itemSize);
        return *this;
    }
    PropertyBuild& itemComplex(DescribeFn describe)
    {
        m_item->setComplexTypeInfo(describe());
        return *this;
    }
    PropertyBuild& itemCommon(unsigned commonId)
    {
        setCommon(m_item.get(), commonId);
        return *this;
    }
    // Hands the item to its owner, sets the owner and appends the property.
    void add();

private:
    static void setModes(VrBmRuntimeProperty* p, int fieldType, int loadingMode, int itemMode, int type)
    {
        p->setFieldType(VrBmRuntimeProperty::FieldType(fieldType));
        p->setLoadingMode(VrBmRuntimeProperty::LoadingMode(loadingMode));
        p->setItemMode(VrBmRuntimeProperty::ItemMode(itemMode));
        p->setType(VrTfVariant::Type(type));
    }
    // Each use of a common class takes a container reference of its own and
    // drops it as soon as the class is set.
    static void setCommon(VrBmRuntimeProperty* p, unsigned commonId)
    {
        VrSmartPtr<ClassesContainer> common = versionCommon::Internals::HostAppServices::container();
        p->setComplexTypeInfo(common->find(commonId));
    }

    DescriptionBuild& m_owner;
    VrSmartPtr<Property> m_property;
    VrSmartPtr<Property> m_item;
};

// One class description under construction. The description is cached
// before anything is filled in, so classes that refer to each other end.
class DescriptionBuild {
public:
    explicit DescriptionBuild(VrSmartPtr<VrTfClass>& slot)
        : m_class((slot = VrSmartPtr<VrTfClass>::adopt(createVrTfClass())).get()), m_attributes()
    {
    }
    DescriptionBuild(const DescriptionBuild&) = delete;

    ~DescriptionBuild()
    {
        // A build cut short by an exception: the listed objects never reached
        // the host, so their references are dropped here. The partly built
        // description stays cached because other descriptions may point at it.
        if (!m_finished) {
            releaseElements(m_attributes);
            if (m_properties) releaseElements(*m_properties);
        }
        m_properties.reset();
        m_variant.reset();
        if (m_attributesOutOfLine) {
            VrArrayBuffer::release(const_cast<VrArrayBuffer*>(m_attributes.bufferHeader()));
        } else {
            m_attributes.~VrArrayEx();
        }
    }

    void referable(bool value)
    {
        m_variant.emplace();
        m_variant->setBool(value);
        VrTfAttribute* attribute = newVrTfAttribute(VrString(L"referable"), m_class, *m_variant);
        try {
            m_attributes.append(attribute);
        } catch (...) {
            vrrxRelease(attribute);  // not listed yet: nobody else would drop it
            throw;
        }
        m_properties.emplace();
    }
    void noAttribute() { m_properties.emplace(); }

    PropertyBuild prop(const wchar_t* name, int fieldType, int loadingMode, int itemMode, int type,
                       CountInit count = CountInit::kInPlace)
    {
        return PropertyBuild(*this, name, fieldType, loadingMode, itemMode, type, count);
    }
    // The attribute array's buffer is dropped through VrArrayBuffer::release
    // at the end instead of in place.
    void releaseAttributesOutOfLine() { m_attributesOutOfLine = true; }

    VrTfClass* finish(const wchar_t* name, DescribeFn parent)
    {
        VrString className(name);
        initVrTfClass(m_class, className, parent(), m_attributes, *m_properties, nullptr, false);
        m_finished = true;
        return m_class;
    }
    VrTfClass* finishCommon(const wchar_t* name, unsigned commonId)
    {
        // The container is released only after the name, once the class is
        // complete.
        VrSmartPtr<ClassesContainer> common;
        {
            VrString className(name);
            common = versionCommon::Internals::HostAppServices::container();
            initVrTfClass(m_class, className, common->find(commonId), m_attributes, *m_properties, nullptr,
                          false);
        }
        m_finished = true;
        return m_class;
    }

private:
    friend class PropertyBuild;
    template <class T>
    static void releaseElements(const VrArrayEx<T*>& array)
    {
        for (uint32_t i = 0; i < array.length(); ++i) vrrxRelease(array.at(i));
    }

    VrTfClass* m_class;
    // Destroyed by hand: its buffer may be dropped out of line instead.
    union {
        VrArrayEx<VrTfAttribute*> m_attributes;
    };
    std::optional<VrTfVariant> m_variant;
    std::optional<VrArrayEx<VrTfProperty*>> m_properties;
    bool m_finished = false;
    bool m_attributesOutOfLine = false;
};

inline void PropertyBuild::add()
{
    if (!m_item.isNull()) m_property->setRefPropertyInfo(m_item.detach());
    m_property->setOwner(m_owner.m_class);
    VrTfProperty* p = m_property.get();
    m_owner.m_properties->append(p);
    m_property.detach();
}

}  // namespace VrBm::Format::FORMAT_VERSION_NS
