// A 32-bit top-down memory surface for the window tests: controls and
// dialogs paint on its DC, the tests read its pixels back.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "classlib/gdi.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

class Surface {
public:
    Surface(int width, int height, COLORREF fill) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_bitmap.Reset(
            CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0));
        m_withBitmap.emplace(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, classlib::CBrushHandle(CreateSolidBrush(fill)));
    }

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        uint32_t p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // How many pixels have the colour.
    int Count(COLORREF colour) const
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) n += At(x, y) == colour;
        return n;
    }
    // Pixels that differ from the colour, as their bounding box (empty when none).
    RECT InkBox(COLORREF background) const
    {
        RECT box{m_width, m_height, -1, -1};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right < 0) return RECT{};
        return box;
    }
    // The columns of row y that have the colour.
    std::vector<int> Columns(int y, COLORREF colour) const
    {
        std::vector<int> xs;
        for (int x = 0; x < m_width; ++x)
            if (At(x, y) == colour) xs.push_back(x);
        return xs;
    }

private:
    int m_width, m_height;
    classlib::CMemoryDC m_dc{classlib::CScreenDC()};  // compatible with the screen
    classlib::CBitmapHandle m_bitmap;
    std::optional<classlib::CSelectObject> m_withBitmap;
    uint32_t* m_bits = nullptr;
};
