// The host's type framework: class descriptions, attributes, properties and
// variants, as the format modules build them.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <vector>

#include "vrbase/array.h"
#include "vrbase/rx.h"
#include "vrbase/string.h"

class VRBASE_API VrVariant {
public:
    enum Kind { kEmpty, kBool };
    VrVariant() = default;
    void setBool(bool value)
    {
        m_kind = kBool;
        m_bool = value;
    }
    Kind kind() const { return m_kind; }
    bool getBool() const { return m_bool; }

private:
    Kind m_kind = kEmpty;
    bool m_bool = false;
};

class VRBASE_API VrTfVariant : public VrVariant {
public:
    enum Type : int {};
    VrTfVariant();
    ~VrTfVariant();
    // The array type of a base type: the base type plus 256.
    static Type kVariantArray(unsigned base);
    static Type kVariantArray(Type base);
};

class VrTfClass;
class VrTfAttributesContainer;

// An object whose lifetime follows a reference count of its own.
class VRBASE_API VrTfCounted : public VrRxObject {
protected:
    // kind: a number from VrHostTesting::objectKind.
    explicit VrTfCounted(int kind);
    ~VrTfCounted() override;
    VrRxObject* subQueryX(const VrRxClass* query) const override;

private:
    mutable std::atomic<long> m_refs{1};
    int m_kind;
};

class VRBASE_API VrTfAttribute : public VrTfCounted {
public:
    VrTfAttribute(const VrString& name, VrRxObject* owner, const VrTfVariant& value);
    const VrString& name() const { return m_name; }
    const VrTfVariant& value() const { return m_value; }

private:
    VrString m_name;
    VrRxObject* m_owner;
    VrTfVariant m_value;
};

// Base of property descriptions: the interface a class description lists.
class VRBASE_API VrTfProperty : public VrRxObject {
public:
    virtual VrTfClass* owner() const = 0;
    virtual VrTfVariant::Type type() const = 0;
    virtual const VrString& name() const = 0;

protected:
    VrTfProperty();
};

// A class description. The class cache of a format module owns one
// reference; initVrTfClass completes it.
class VRBASE_API VrTfClass : public VrRxClass {
public:
    VrTfClass();
    explicit VrTfClass(const wchar_t* name);
    ~VrTfClass() override;

    bool isComplete() const { return m_complete; }
    VrRxClass* parent() const { return m_parent; }
    std::span<VrTfAttribute* const> attributes() const { return elements(m_attributes); }
    std::span<VrTfProperty* const> properties() const { return elements(m_properties); }

protected:
    VrRxObject* subQueryX(const VrRxClass* query) const override;

private:
    friend VRBASE_API VrTfClass* createVrTfClass();
    friend VRBASE_API VrTfClass* initVrTfClass(VrTfClass*, const VrString&, VrRxClass*,
                                               const VrArrayEx<VrTfAttribute*>&,
                                               const VrArrayEx<VrTfProperty*>&, VrRxObject* (*)(), bool);
    template <class T>
    static std::span<T* const> elements(const std::optional<VrArrayEx<T*>>& array)
    {
        if (!array) return {};
        return {array->asArrayPtr(), array->length()};
    }

    mutable std::atomic<long> m_refs{1};
    bool m_counted = false;
    bool m_complete = false;
    VrRxClass* m_parent = nullptr;
    // The arrays initVrTfClass was given, shared rather than copied: they
    // are counted buffers, and the module does not change them afterwards.
    std::optional<VrArrayEx<VrTfAttribute*>> m_attributes;
    std::optional<VrArrayEx<VrTfProperty*>> m_properties;
};

// A new, empty class description with one reference for the caller.
VRBASE_API VrTfClass* createVrTfClass();
// Completes a description: takes over the references of the listed
// attributes and properties.
VRBASE_API VrTfClass* initVrTfClass(VrTfClass* cls, const VrString& name, VrRxClass* parent,
                                    const VrArrayEx<VrTfAttribute*>& attributes,
                                    const VrArrayEx<VrTfProperty*>& properties, VrRxObject* (*ctor)(),
                                    bool flag);
VRBASE_API VrTfAttribute* newVrTfAttribute(const VrString& name, VrRxObject* owner, const VrTfVariant& value);
// Every class description created by createVrTfClass and alive now, in
// creation order.
VRBASE_API std::vector<VrTfClass*> liveVrTfClasses();

// Adds an intrusive reference count to a host class whose objects a module
// creates itself.
template <class T, class Base>
class VrRxObjectImpl : public T {
public:
    VrRxObjectImpl()
    {
        m_nRefCount.store(0, std::memory_order_relaxed);
        m_nRefCount.exchange(1);
    }
    // Leaves the count to initRefCount, which the creator calls next.
    struct CountLater {};
    explicit VrRxObjectImpl(CountLater) {}
    ~VrRxObjectImpl() override = default;

    // The constructor's count setting as a call of its own: the form a
    // module's code may call out of line. Returns the counter it was given.
    [[gnu::noinline]] static std::atomic<int32_t>* initRefCount(std::atomic<int32_t>* counter)
    {
        VR_RECORD("VrRxObjectImpl::initRefCount");
        counter->store(0, std::memory_order_relaxed);
        counter->exchange(1);
        return counter;
    }
    std::atomic<int32_t>* refCounter() const { return &m_nRefCount; }

protected:
    VrRxObject* subQueryX(const VrRxClass* query) const override
    {
        if (vrrxIsAddRef(query)) {
            m_nRefCount.fetch_add(1);
            return nullptr;
        }
        if (vrrxIsRelease(query)) {
            if (m_nRefCount.fetch_sub(1) == 1) delete this;
            return nullptr;
        }
        if (vrrxIsNumRefs(query))
            return reinterpret_cast<VrRxObject*>(static_cast<intptr_t>(m_nRefCount.load()));
        return Base::subQueryX(query);
    }

private:
    mutable std::atomic<int32_t> m_nRefCount;
};
