// Runtime classes, reference counting, errors and smart pointers of the host
// base library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrbase/export.h"
#include "vrbase/string.h"

namespace Vorl {
enum ErrorStatus : int {
    eOk = 0,
    eOutOfMemory = 6,
};
}

namespace VrRx {
enum Ordering : int { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
}

class VRBASE_API VrError {
public:
    explicit VrError(Vorl::ErrorStatus status) : m_status(status) {}
    Vorl::ErrorStatus status() const { return m_status; }

private:
    Vorl::ErrorStatus m_status;
};

class VrRxClass;

class VRBASE_API VrRxObject {
public:
    virtual ~VrRxObject();
    virtual VrRxClass* isA() const;
    virtual VrRxObject* clone() const;
    virtual Vorl::ErrorStatus copyFrom(const VrRxObject* other);
    virtual bool isEqualTo(const VrRxObject* other) const;
    virtual VrRx::Ordering comparedTo(const VrRxObject* other) const;

    bool isKindOf(const VrRxClass* cls) const;
    static VrRxClass* desc();

    // Entry of the reference-count protocol: vrrxAddRef, vrrxRelease and
    // vrrxNumRefs send their query class through here.
    VrRxObject* queryX(const VrRxClass* query) const { return subQueryX(query); }

protected:
    VrRxObject();
    VrRxObject(const VrRxObject&) = default;
    VrRxObject& operator=(const VrRxObject&) = default;
    // Objects without a count of their own (registered classes, statics)
    // ignore reference requests.
    virtual VrRxObject* subQueryX(const VrRxClass* query) const;
};

// A runtime class. Registered classes live until the process ends.
class VRBASE_API VrRxClass : public VrRxObject {
public:
    using Constructor = VrRxObject* (*)();
    VrRxClass(const wchar_t* name, const wchar_t* parentName, Constructor ctor);
    ~VrRxClass() override;

    const wchar_t* name() const { return m_name.kwszPtr(); }
    const wchar_t* parentName() const { return m_parentName.kwszPtr(); }
    VrRxClass* myParent() const;
    // A new object with one reference for the caller; null when the class
    // has no constructor function.
    VrRxObject* create() const;
    VrRxClass* isA() const override;

protected:
    VrString m_name;
    VrString m_parentName;
    Constructor m_ctor;
};

VRBASE_API VrRxClass* vrrxFindVrRxClass(const wchar_t* name);
VRBASE_API VrRxClass* newVrRxClass(const wchar_t* name, const wchar_t* parentName, int proxyFlags,
                                   VrRxObject* (*ctor)(), const wchar_t* dxfName, const wchar_t* appName);
// Removes a registered class (tests use it to swap classes under one name).
VRBASE_API void deleteVrRxClass(VrRxClass* cls);
[[noreturn]] VRBASE_API void vrrx_abort(const wchar_t* message);

VRBASE_API void vrrxAddRef(VrRxObject* obj);
VRBASE_API void vrrxRelease(VrRxObject* obj);
VRBASE_API long vrrxNumRefs(const VrRxObject* obj);
VRBASE_API bool vrrxIsAddRef(const VrRxClass* query);
VRBASE_API bool vrrxIsRelease(const VrRxClass* query);
VRBASE_API bool vrrxIsNumRefs(const VrRxClass* query);

VRBASE_API void* vrrxAlloc(size_t bytes);
VRBASE_API void vrrxFree(void* p);

class VRBASE_API VrBaseObjectPtr {
public:
    bool isNull() const { return m_p == nullptr; }
    VrRxObject* object() const { return m_p; }

protected:
    VrBaseObjectPtr() = default;
    explicit VrBaseObjectPtr(VrRxObject* p) : m_p(p) {}
    VrRxObject* m_p = nullptr;
};

// Owns one reference of the held object.
template <class T>
class VrSmartPtr : public VrBaseObjectPtr {
public:
    VrSmartPtr() = default;
    // Adopts: the caller's reference passes to the smart pointer.
    static VrSmartPtr adopt(T* p)
    {
        VrSmartPtr s;
        s.m_p = p;
        return s;
    }
    // Copy from any smart pointer: one reference added.
    VrSmartPtr(const VrBaseObjectPtr& other) : VrBaseObjectPtr(other.object())
    {
        if (m_p) vrrxAddRef(m_p);
    }
    VrSmartPtr(const VrSmartPtr& other) : VrSmartPtr(static_cast<const VrBaseObjectPtr&>(other)) {}
    VrSmartPtr(VrSmartPtr&& other) noexcept : VrBaseObjectPtr(other.m_p) { other.m_p = nullptr; }
    ~VrSmartPtr() { release(); }

    VrSmartPtr& operator=(VrSmartPtr&& other) noexcept
    {
        if (this == &other) return *this;
        release();
        m_p = other.m_p;
        other.m_p = nullptr;
        return *this;
    }
    VrSmartPtr& operator=(const VrSmartPtr& other)
    {
        if (this == &other) return *this;
        if (other.m_p) vrrxAddRef(other.m_p);
        release();
        m_p = other.m_p;
        return *this;
    }

    T* get() const { return static_cast<T*>(m_p); }
    T* operator->() const { return get(); }
    // Hands the reference to the caller and leaves the pointer empty.
    T* detach()
    {
        T* p = get();
        m_p = nullptr;
        return p;
    }
    void release()
    {
        if (m_p) {
            VrRxObject* p = m_p;
            m_p = nullptr;
            vrrxRelease(p);
        }
    }
    // The host's second name for release; modules call either.
    void release_2() { release(); }
};
