// Scope guards for GDI resources: whatever a drawing function creates or
// selects is deleted or deselected when the guard goes out of scope, on
// every path out of the function. Declare the owned objects first, then the
// memory DCs, then the selections: they end in the reverse order, so an
// object is deselected before its DC or the object itself is deleted. A DC
// borrowed from a window (CClientDC, CWindowDC, CScreenDC) is given back the
// same way.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace classlib {

// A GDI object (bitmap, font, brush, pen, region, palette) this code owns:
// deleted with DeleteObject at the end of the scope, or when Reset() gives
// it a successor, unless Release() handed it on.
template <class Handle>
class CGdiHandle {
public:
    CGdiHandle() = default;
    explicit CGdiHandle(Handle handle) : m_handle(handle) {}
    ~CGdiHandle() { Reset(); }
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;

    operator Handle() const { return m_handle; }
    Handle Get() const { return m_handle; }
    // Deletes the object held so far and holds handle instead.
    void Reset(Handle handle = nullptr)
    {
        if (m_handle) DeleteObject(m_handle);
        m_handle = handle;
    }
    // Gives up ownership: the caller deletes the object.
    Handle Release()
    {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    Handle m_handle = nullptr;
};

using CBitmapHandle = CGdiHandle<HBITMAP>;
using CFontHandle = CGdiHandle<HFONT>;
using CBrushHandle = CGdiHandle<HBRUSH>;
using CPenHandle = CGdiHandle<HPEN>;
using CPaletteHandle = CGdiHandle<HPALETTE>;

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
// end of the scope. A null object (a window without a font of its own, say)
// selects nothing, and the DC keeps what it has.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_hDC(dc), m_hOld(object ? SelectObject(dc, object) : nullptr) {}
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

// A DC borrowed from a window, given back with ReleaseDC at the end of the
// scope; made by the three kinds below.
class CWindowDCBase {
public:
    ~CWindowDCBase()
    {
        if (m_hDC) ReleaseDC(m_hWnd, m_hDC);
    }
    CWindowDCBase(const CWindowDCBase&) = delete;
    CWindowDCBase& operator=(const CWindowDCBase&) = delete;

    operator HDC() const { return m_hDC; }

protected:
    CWindowDCBase(HWND window, HDC dc) : m_hWnd(window), m_hDC(dc) {}

private:
    HWND m_hWnd;
    HDC m_hDC;
};

// The client area's DC of a window.
class CClientDC : public CWindowDCBase {
public:
    explicit CClientDC(HWND window) : CWindowDCBase(window, GetDC(window)) {}
};

// The DC of a whole window, frame included.
class CWindowDC : public CWindowDCBase {
public:
    explicit CWindowDC(HWND window) : CWindowDCBase(window, GetWindowDC(window)) {}
};

// The screen's DC.
class CScreenDC : public CWindowDCBase {
public:
    CScreenDC() : CWindowDCBase(nullptr, GetDC(nullptr)) {}
};

}  // namespace classlib
