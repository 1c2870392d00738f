// A device-independent bitmap held in memory (the background bitmap of the
// bitmap dialogs) and the logical palette of its colour table.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "classlib/gdi.h"

class CDIBitmap;

// The logical palette of a bitmap of 8 bits per pixel or fewer.
class CBmpPalette {
public:
    explicit CBmpPalette(const CDIBitmap& bitmap);
    CBmpPalette(const CBmpPalette&) = delete;
    CBmpPalette& operator=(const CBmpPalette&) = delete;
    HPALETTE GetSafeHandle() const { return m_hPalette; }
    operator HPALETTE() const { return m_hPalette; }

private:
    classlib::CPaletteHandle m_hPalette;
};

class CDIBitmap {
public:
    CDIBitmap() = default;
    virtual ~CDIBitmap();
    CDIBitmap(const CDIBitmap&) = delete;
    CDIBitmap& operator=(const CDIBitmap&) = delete;

    // Copies the source part to the destination; the number of scan lines
    // set, 0 when empty.
    virtual int DrawRegion(HDC dc, const RECT& destination, const RECT& source) const;
    virtual void DrawStretched(HDC dc, int x, int y, int width, int height) const;
    virtual void DrawAt(HDC dc, int x, int y) const;

    // A bitmap resource of the resource module; FALSE (and the object
    // unchanged) when it does not load.
    BOOL LoadFromResource(UINT id);
    // Takes over the pixels of a device-dependent bitmap: 8 bits per pixel
    // or fewer with its colour table, anything deeper as 24-bit rows. FALSE
    // and empty on failure.
    BOOL CreateFromBitmap(HDC dc, HBITMAP bitmap);
    // Rebuilds the palette; whether the bitmap has one.
    BOOL BuildPalette();
    // Deletes the palette alone; the pixels and the colour table stay.
    void DeletePalette();
    // Converts the pixel rows in place: PackRows puts them one after another
    // without the padding to 4 bytes, PadRows pads them again. FALSE (and
    // nothing changed) when empty or when the rows already have that form.
    // Drawing expects padded rows, the form every load leaves.
    BOOL PackRows();
    BOOL PadRows();
    bool IsPacked() const { return m_bPacked; }

    const BITMAPINFO* GetInfo() const { return m_pInfo; }
    const RGBQUAD* GetColorTable() const;
    const BYTE* GetBits() const { return m_pBits; }
    int GetImageWidth() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
    int GetImageHeight() const { return m_pInfo ? m_pInfo->bmiHeader.biHeight : 0; }
    int GetBitsPerPixel() const { return m_pInfo ? m_pInfo->bmiHeader.biBitCount : 0; }
    int GetColorCount() const;
    int GetPaletteEntryCount() const;
    CBmpPalette* GetPalette() const { return m_pPalette; }
    bool HasPixels() const { return m_pInfo && m_pBits; }

private:
    void Free();
    // Bytes of one row: padded to 4 bytes, or packed to whole bytes.
    size_t RowBytes(bool packed) const;
    BITMAPINFO* m_pInfo = nullptr;
    BYTE* m_pBits = nullptr;
    CBmpPalette* m_pPalette = nullptr;
    BOOL m_bFromFile = FALSE;
    bool m_bPacked = false;
};
