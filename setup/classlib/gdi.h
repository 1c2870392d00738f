// Scope guards for GDI resources: whatever a drawing function creates or
// selects is deleted or deselected when the guard goes out of scope, on
// every path out of the function. Declare the owned objects first, then the
// memory DCs, then the selections: they end in the reverse order, so an
// object is deselected before its DC or the object itself is deleted.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace classlib {

// A GDI object (bitmap, font, brush, pen, region) this code owns: deleted
// with DeleteObject at the end of the scope unless Release() handed it on.
template <class Handle>
class CGdiHandle {
public:
    explicit CGdiHandle(Handle handle = nullptr) : m_handle(handle) {}
    ~CGdiHandle()
    {
        if (m_handle) DeleteObject(m_handle);
    }
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;

    operator Handle() const { return m_handle; }
    Handle Get() const { return m_handle; }
    // Gives up ownership: the caller deletes the object.
    Handle Release()
    {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    Handle m_handle;
};

using CBitmapHandle = CGdiHandle<HBITMAP>;
using CFontHandle = CGdiHandle<HFONT>;
using CBrushHandle = CGdiHandle<HBRUSH>;
using CPenHandle = CGdiHandle<HPEN>;

// A memory DC compatible with another DC (the screen's for nullptr),
// deleted at the end of the scope.
class CMemoryDC {
public:
    explicit CMemoryDC(HDC compatible) : m_hDC(CreateCompatibleDC(compatible)) {}
    ~CMemoryDC()
    {
        if (m_hDC) DeleteDC(m_hDC);
    }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    operator HDC() const { return m_hDC; }

private:
    HDC m_hDC;
};

// An object selected into a DC; the DC gets its previous object back at the
// end of the scope.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_hDC(dc), m_hOld(SelectObject(dc, object)) {}
    ~CSelectObject()
    {
        if (m_hOld && m_hOld != HGDI_ERROR) SelectObject(m_hDC, m_hOld);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// The screen's DC, released at the end of the scope.
class CScreenDC {
public:
    CScreenDC() : m_hDC(GetDC(nullptr)) {}
    ~CScreenDC()
    {
        if (m_hDC) ReleaseDC(nullptr, m_hDC);
    }
    CScreenDC(const CScreenDC&) = delete;
    CScreenDC& operator=(const CScreenDC&) = delete;

    operator HDC() const { return m_hDC; }

private:
    HDC m_hDC;
};

}  // namespace classlib
