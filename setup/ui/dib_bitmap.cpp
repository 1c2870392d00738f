/*
 * Holds a bitmap in memory as a header with its colour table, a separate block of pixel rows and,
 * for 8 bits per pixel or fewer, a logical palette. LoadFromResource hands the loaded bitmap to
 * CreateFromBitmap, which replaces the old contents with a copy made by GetDIBits and then calls
 * BuildPalette. The drawing methods select that palette for one call and read the pixel block as
 * padded rows, so after PackRows the rows must go through PadRows before the next drawing.
 */
#include "ui/dib_bitmap.h"

#include "classlib/classlib.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// A bitmap without colours leaves the handle empty, which BuildPalette takes as having no palette.
CBmpPalette::CBmpPalette(const CDIBitmap& bitmap)
{
    int n = bitmap.GetColorCount();
    // The colour table holds no more entries than the bit depth allows,
    // whatever the header's colours-used field claims.
    int room = bitmap.GetPaletteEntryCount();
    if (n > room) n = room;
    const RGBQUAD* table = bitmap.GetColorTable();
    if (n <= 0 || !table) return;
    // LOGPALETTE already contains one entry, so the block holds n entries and one to spare. It is
    // needed only until CreatePalette returns.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + static_cast<size_t>(n) * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) {
        palette->palPalEntry[i].peRed = table[i].rgbRed;
        palette->palPalEntry[i].peGreen = table[i].rgbGreen;
        palette->palPalEntry[i].peBlue = table[i].rgbBlue;
        palette->palPalEntry[i].peFlags = 0;
    }
    m_hPalette.Reset(CreatePalette(palette));
}

CDIBitmap::~CDIBitmap()
{
    Free();
}

// The blocks come from malloc and calloc and the palette from new, so each is released its own
// way. The nulled pointers make a second call harmless.
void CDIBitmap::Free()
{
    std::free(m_pInfo);
    std::free(m_pBits);
    delete m_pPalette;
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_pPalette = nullptr;
    m_bPacked = false;
}

void CDIBitmap::DeletePalette()
{
    delete m_pPalette;
    m_pPalette = nullptr;
}

// For 10 pixels of 24 bits, 240 bits give 30 packed bytes and 32 padded ones.
size_t CDIBitmap::RowBytes(bool packed) const
{
    size_t bits = static_cast<size_t>(GetImageWidth()) * static_cast<size_t>(GetBitsPerPixel());
    return packed ? (bits + 7) / 8 : ((bits + 31) / 32) * 4;
}

BOOL CDIBitmap::PackRows()
{
    if (!HasPixels() || m_bPacked) return FALSE;
    // Row 0 is in place in both forms, so the loop starts at row 1, which for 30 and 32 bytes
    // moves from offset 32 to 30. The block keeps its size, which leaves PadRows the room to go
    // back.
    size_t packed = RowBytes(true), padded = RowBytes(false);
    // Each row moves down to an earlier place, so the rows not yet moved are
    // never overwritten.
    for (int y = 1; y < GetImageHeight(); ++y)
        std::memmove(m_pBits + y * packed, m_pBits + y * padded, packed);
    m_bPacked = true;
    return TRUE;
}

BOOL CDIBitmap::PadRows()
{
    if (!HasPixels() || !m_bPacked) return FALSE;
    size_t packed = RowBytes(true), padded = RowBytes(false);
    // From the last row up: each row moves to a later place.
    for (int y = GetImageHeight() - 1; y >= 0; --y) {
        std::memmove(m_pBits + y * padded, m_pBits + y * packed, packed);
        std::memset(m_pBits + y * padded + packed, 0, padded - packed);
    }
    m_bPacked = false;
    return TRUE;
}

const RGBQUAD* CDIBitmap::GetColorTable() const
{
    if (!m_pInfo || GetPaletteEntryCount() == 0) return nullptr;
    // The colour table lies directly behind the header in the same block, where CreateFromBitmap
    // reserved its entries.
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(m_pInfo) +
                                            sizeof(BITMAPINFOHEADER));
}

int CDIBitmap::GetColorCount() const
{
    if (!m_pInfo) return 0;
    if (m_pInfo->bmiHeader.biClrUsed != 0) return static_cast<int>(m_pInfo->bmiHeader.biClrUsed);
    // A biClrUsed of 0 means the full number for the depth, such as 16 for 4 bits. For 24 bits the
    // shift gives 16777216 although there is no table, hence the limit in the CBmpPalette
    // constructor.
    int bits = m_pInfo->bmiHeader.biBitCount;
    return bits < 31 ? 1 << bits : 0;
}

int CDIBitmap::GetPaletteEntryCount() const
{
    switch (GetBitsPerPixel()) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

BOOL CDIBitmap::BuildPalette()
{
    DeletePalette();
    if (m_pInfo && GetBitsPerPixel() <= 8) {
        m_pPalette = new CBmpPalette(*this);
        if (!m_pPalette->GetSafeHandle()) {
            delete m_pPalette;
            m_pPalette = nullptr;
        }
    }
    return m_pPalette != nullptr;
}

BOOL CDIBitmap::LoadFromResource(UINT id)
{
    classlib::CBitmapHandle bitmap(static_cast<HBITMAP>(LoadImageW(
        classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap) return FALSE;
    // The temporary device context lives until the full expression ends, so it is valid throughout
    // CreateFromBitmap.
    return CreateFromBitmap(classlib::CClientDC(GetDesktopWindow()), bitmap);
}

BOOL CDIBitmap::CreateFromBitmap(HDC dc, HBITMAP bitmap)
{
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth < 1 || info.bmHeight < 1) {
        Free();
        return FALSE;
    }
    // Shallow bitmaps get a buffer as if they had 8 bits per pixel: 10 pixels of 4 bits reserve 12
    // bytes a row, while GetDIBits fills 8.
    int depth = info.bmBitsPixel <= 8 ? 8 : 24;
    int bitCount = info.bmBitsPixel <= 8 ? info.bmBitsPixel : 24;
    size_t rowBytes = ((static_cast<size_t>(info.bmWidth) * depth + 31) / 32) * 4;
    size_t imageBytes = rowBytes * static_cast<size_t>(info.bmHeight);
    Free();
    m_pBits = static_cast<BYTE*>(std::malloc(imageBytes));
    int entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    m_pInfo = static_cast<BITMAPINFO*>(
        std::calloc(1, sizeof(BITMAPINFOHEADER) + static_cast<size_t>(entries) * sizeof(RGBQUAD)));
    if (!m_pBits || !m_pInfo) {
        Free();
        return FALSE;
    }
    BITMAPINFOHEADER& header = m_pInfo->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = info.bmPlanes;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    // The size of the rows as held here: a deep bitmap's own bit count would
    // claim more bytes than the 24-bit rows take.
    header.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(info.bmWidth) * bitCount + 31) / 32) * 4 *
                                            static_cast<size_t>(info.bmHeight));
    // GetDIBits fills the colour table as well as the pixels, so BuildPalette must come after it.
    // Fewer lines than the height count as failure.
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), m_pBits, m_pInfo, DIB_RGB_COLORS);
    if (lines != info.bmHeight) {
        Free();
        return FALSE;
    }
    BuildPalette();
    m_bFromFile = FALSE;
    return TRUE;
}

namespace {
// Selects and realises the bitmap's palette for one drawing; the previous
// palette goes back when the object ends.
class PaletteScope {
public:
    PaletteScope(HDC dc, const CBmpPalette* palette) : m_dc(dc)
    {
        if (!palette || !palette->GetSafeHandle()) return;
        m_previous = SelectPalette(dc, *palette, FALSE);
        RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        m_selected = true;
    }
    ~PaletteScope()
    {
        if (m_selected) SelectPalette(m_dc, m_previous, FALSE);
    }

private:
    HDC m_dc;
    HPALETTE m_previous = nullptr;
    bool m_selected = false;
};
}  // namespace

void CDIBitmap::DrawStretched(HDC dc, int x, int y, int width, int height) const
{
    PaletteScope palette(dc, m_pPalette);
    if (!m_pInfo || !m_pBits) return;
    StretchDIBits(dc, x, y, width, height, 0, 0, GetImageWidth(), GetImageHeight(), m_pBits, m_pInfo,
                  DIB_RGB_COLORS, SRCCOPY);
}

void CDIBitmap::DrawAt(HDC dc, int x, int y) const
{
    DrawStretched(dc, x, y, GetImageWidth(), GetImageHeight());
}

int CDIBitmap::DrawRegion(HDC dc, const RECT& destination, const RECT& source) const
{
    PaletteScope palette(dc, m_pPalette);
    if (!m_pInfo || !m_pBits) return 0;
    int sourceHeight = source.bottom - source.top;
    // The rows are stored bottom-up, so the source's lower edge is counted from the bottom: height
    // 100 with a source from 10 to 30 gives 100 - 10 - 20 = 70.
    return SetDIBitsToDevice(dc, destination.left, destination.top,
                             static_cast<DWORD>(destination.right - destination.left),
                             static_cast<DWORD>(destination.bottom - destination.top), source.left,
                             GetImageHeight() - source.top - sourceHeight, 0,
                             static_cast<UINT>(GetImageHeight()), m_pBits, m_pInfo, DIB_RGB_COLORS);
}
