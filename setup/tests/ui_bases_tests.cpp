// Tests of the skinned dialog bases and the bitmap classes, run as a Windows
// program under Wine and Xvfb. The bitmaps and templates are this program's
// own resources (ui_bases_tests.rc).
#include "classlib/gdi.h"
#include "engine/engine.h"
#include "res/resource_ids.h"
#include "ui/dialog_bases.h"
#include "ui/prompt_box.h"
#include "ui/skin.h"
#include "ui/spare_pages.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include "tests/modal_work.h"
#include "tests/test_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The expected numbers below depend on the sizes of these resources: the 8, 4 and 1 bit bitmaps
// are 12 by 6 pixels, kBitmap24 is 20 by 10 and kLarge is 600 by 500.
constexpr UINT kBitmap24 = 9001, kBitmap8 = 9002, kBitmap4 = 9003, kBitmap1 = 9004, kHalves = 9005,
               kLarge = 9006;
constexpr UINT kBitmapPage = 9100, kArcPage = 9200, kResizingPage = 9300, kRoundedWindow = 9400;

// Process-wide set-up that the tests share: where resources are looked up, the common controls and
// GDI+. The GDI+ token is kept from SetUp because shutting down needs it.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        classlib::AfxSetResourceHandle(GetModuleHandleW(nullptr));
        // The trackbar on the test pages belongs to the bar classes. A dialog whose template names
        // an unregistered window class cannot be created.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};
// Initialising this global registers the environment before main runs. GoogleTest takes ownership
// of the object, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// What a surface holds where nothing was drawn.
constexpr COLORREF kUntouched = RGB(1, 2, 3);

SIZE ClientSize(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    return {r.right, r.bottom};
}

RECT WindowRect(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

// Gives a control's place in its parent's client coordinates, so that rectangles taken before and
// after the parent is resized can be compared directly.
RECT ChildRect(HWND parent, int id)
{
    RECT r = WindowRect(GetDlgItem(parent, id));
    // A RECT is passed as two points, its top left and bottom right corners, hence the count of 2.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- CDIBitmap ----

struct DepthCase {
    UINT id;
    int bits;
    // Two to the power of bits: 256, 16 or 2 colours.
    int entries;
};

class BitmapDepth : public ::testing::TestWithParam<DepthCase> {};

// Checks the same bitmap content three ways: the counts the class reports, the GDI palette built
// from the colour table, and the pixels that reach a surface.
TEST_P(BitmapDepth, LoadsWithTheColourTableOfItsDepthAndDrawsIt)
{
    const DepthCase& c = GetParam();
    CDIBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromResource(c.id));
    EXPECT_EQ(bitmap.GetImageWidth(), 12);
    EXPECT_EQ(bitmap.GetImageHeight(), 6);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(bitmap.GetPaletteEntryCount(), c.entries);
    ASSERT_NE(bitmap.GetPalette(), nullptr);
    // Without a buffer GetPaletteEntries returns the number of entries in the palette, which shows
    // that the GDI object itself has the right size.
    EXPECT_EQ(static_cast<int>(GetPaletteEntries(*bitmap.GetPalette(), 0, 0, nullptr)), c.entries);
    // Entry i was written as (i, 255 - i, 7i); pixel (x, y) has index (x + y) mod entries.
    PALETTEENTRY last{};
    GetPaletteEntries(*bitmap.GetPalette(), static_cast<UINT>(c.entries - 1), 1, &last);
    int i = c.entries - 1;
    // For the 8 bit bitmap i is 255 and the colour is (255, 0, 249), as 7 * 255 = 1785 leaves 249
    // modulo 256. For the 4 bit one i is 15 and the colour is (15, 240, 105).
    EXPECT_EQ(RGB(last.peRed, last.peGreen, last.peBlue), RGB(i, 255 - i, (7 * i) % 256));

    Surface surface(40, 20, kUntouched);
    bitmap.DrawAt(surface.dc(), 3, 2);
    for (auto [x, y] : {std::pair{0, 0}, {5, 1}, {11, 5}, {1, 4}}) {
        // The sample points include the first and last pixel. At (11, 5) the sum is 16, which is
        // index 16 with 256 colours but wraps to 0 with 16 or 2; (1, 4) gives index 1 with two
        // colours.
        int index = (x + y) % c.entries;
        EXPECT_EQ(surface.At(3 + x, 2 + y), RGB(index, 255 - index, (7 * index) % 256)) << x << "," << y;
    }
    // Drawn from column 3 and 12 pixels wide, the bitmap ends at column 14, so 15 is the first
    // column beside it.
    EXPECT_EQ(surface.At(15, 2), kUntouched) << "drawn at its natural size";
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepth,
                         ::testing::Values(DepthCase{kBitmap8, 8, 256}, DepthCase{kBitmap4, 4, 16},
                                           DepthCase{kBitmap1, 1, 2}));

TEST(DIBitmap, TrueColourBitmapHasNoPaletteAndDrawsAtItsNaturalSize)
{
    CDIBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromResource(kBitmap24));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    EXPECT_EQ(bitmap.GetPaletteEntryCount(), 0);
    EXPECT_EQ(bitmap.GetColorTable(), nullptr);
    EXPECT_EQ(bitmap.GetPalette(), nullptr);
    Surface surface(30, 15, kUntouched);
    // At this origin the 20 by 10 bitmap covers columns 2 to 21 and rows 1 to 10. The checks take
    // its two outer corners, a point inside, and the first column and row beyond it.
    bitmap.DrawAt(surface.dc(), 2, 1);
    EXPECT_EQ(surface.At(2, 1), RGB(255, 0, 0));
    EXPECT_EQ(surface.At(21, 10), RGB(0, 0, 255));
    EXPECT_EQ(surface.At(10, 5), RGB(0, 255, 0));
    EXPECT_EQ(surface.At(22, 10), kUntouched);
    EXPECT_EQ(surface.At(2, 11), kUntouched);

    // Stretched, the same pixels cover twice the room.
    Surface large(60, 30, kUntouched);
    // Doubled to 40 by 20, the corner pixels become blocks of 2 by 2, so (1, 1) still shows the
    // first pixel and (39, 19) the last.
    bitmap.DrawStretched(large.dc(), 0, 0, 40, 20);
    EXPECT_EQ(large.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(large.At(39, 19), RGB(0, 0, 255));
    EXPECT_EQ(large.At(41, 5), kUntouched);
}

TEST(DIBitmap, FailedLoadLeavesTheBitmapAsItWas)
{
    CDIBitmap bitmap;
    // No resource has the id 4711; the tests use it wherever a bitmap must be missing.
    EXPECT_FALSE(bitmap.LoadFromResource(4711));
    EXPECT_FALSE(bitmap.HasPixels());
    ASSERT_TRUE(bitmap.LoadFromResource(kBitmap24));
    // The second failure meets a bitmap that already holds pixels. The width and the drawn pixel
    // below show that the old image survives it.
    EXPECT_FALSE(bitmap.LoadFromResource(4711));
    EXPECT_EQ(bitmap.GetImageWidth(), 20);
    Surface surface(25, 12, kUntouched);
    bitmap.DrawAt(surface.dc(), 0, 0);
    EXPECT_EQ(surface.At(0, 0), RGB(255, 0, 0));
}

TEST(DIBitmap, DeepBitmapBecomesTwentyFourBitRowsWhoseSizeTheHeaderStates)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 7;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    DWORD* bits = nullptr;
    CDIBitmap bitmap;
    classlib::CBitmapHandle deep;
    {
        classlib::CScreenDC screen;
        deep.Reset(
            CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0));
        ASSERT_NE(deep.Get(), nullptr);
        // As a 32 bit pixel this is red C0, green 80, blue 40. All 21 pixels are alike, so the
        // checks do not depend on the order of the rows.
        for (int i = 0; i < 21; ++i) bits[i] = 0x00C08040;
        // The screen DC lasts until the end of this block, so the checks after it read what the
        // bitmap holds for itself.
        ASSERT_TRUE(bitmap.CreateFromBitmap(screen, deep));
    }
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    // Seven pixels of 3 bytes make 21, and DIB rows end on a 4 byte boundary, which gives 24.
    EXPECT_EQ(bitmap.GetInfo()->bmiHeader.biSizeImage, 24u * 3) << "three rows of 21 bytes padded to 24";
    // 24 bit pixels are stored blue, green, red: byte 0 is the blue 40 and byte 2 the red C0.
    EXPECT_EQ(bitmap.GetBits()[0], 0x40);
    EXPECT_EQ(bitmap.GetBits()[2], 0xC0);
}

// The rows of a bitmap as loaded: padded to 4 bytes.
std::vector<BYTE> RowsOf(const CDIBitmap& bitmap, size_t rowBytes, size_t stride)
{
    std::vector<BYTE> rows;
    // Takes rowBytes from the start of each row and skips the rest up to stride, so padding bytes,
    // whose content has no meaning, stay out of comparisons. With both sizes equal it reads rows
    // that lie back to back.
    for (int y = 0; y < bitmap.GetImageHeight(); ++y)
        rows.insert(rows.end(), bitmap.GetBits() + y * stride, bitmap.GetBits() + y * stride + rowBytes);
    return rows;
}

TEST(DIBitmap, RowsArePackedAndPaddedAgainInPlace)
{
    struct Case {
        UINT id;
        // Twelve pixels take 6 bytes at 4 bits and 2 bytes at 1 bit, padded to 8 and 4. The 12 and
        // 60 byte rows need no padding, yet they must go through the same packed and padded
        // states.
        size_t packed, padded;  // bytes of a row
    } cases[] = {{kBitmap4, 6, 8}, {kBitmap1, 2, 4}, {kBitmap8, 12, 12}, {kBitmap24, 60, 60}};
    for (const Case& c : cases) {
        CDIBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadFromResource(c.id));
        // Copied before the first change, because PackRows and PadRows rewrite the bitmap's own
        // buffer.
        std::vector<BYTE> rows = RowsOf(bitmap, c.packed, c.padded);
        EXPECT_FALSE(bitmap.PadRows()) << c.id << ": already padded";
        ASSERT_TRUE(bitmap.PackRows()) << c.id;
        EXPECT_TRUE(bitmap.IsPacked());
        EXPECT_EQ(RowsOf(bitmap, c.packed, c.packed), rows) << c.id << ": one row after the other";
        // The refusal has to come from the remembered state and not from the row size, as it is
        // also expected for the bitmaps whose packed and padded rows are equally long.
        EXPECT_FALSE(bitmap.PackRows()) << c.id << ": packed twice would cut the rows again";
        ASSERT_TRUE(bitmap.PadRows()) << c.id;
        EXPECT_EQ(RowsOf(bitmap, c.packed, c.padded), rows) << c.id;
        // Padded again, it draws as loaded.
        Surface surface(20, 10, kUntouched);
        bitmap.DrawAt(surface.dc(), 0, 0);
        CDIBitmap fresh;
        fresh.LoadFromResource(c.id);
        Surface expected(20, 10, kUntouched);
        fresh.DrawAt(expected.dc(), 0, 0);
        // The 12 by 6 area is the whole of the small bitmaps and the top left part of the 20 by 10
        // one.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(surface.At(x, y), expected.At(x, y)) << c.id << " " << x << "," << y;
    }
    // Without pixels there are no rows to work on, and both calls report false.
    CDIBitmap empty;
    EXPECT_FALSE(empty.PackRows());
    EXPECT_FALSE(empty.PadRows());
}

TEST(DIBitmap, PaletteAloneIsDeletedAndThePixelsStillDraw)
{
    CDIBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromResource(kBitmap4));
    ASSERT_NE(bitmap.GetPalette(), nullptr);
    // This drops the GDI palette and leaves the colour table, which is enough to draw from and to
    // build the palette again, as the last check does.
    bitmap.DeletePalette();
    EXPECT_EQ(bitmap.GetPalette(), nullptr);
    EXPECT_TRUE(bitmap.HasPixels());
    EXPECT_NE(bitmap.GetColorTable(), nullptr);
    Surface surface(20, 10, kUntouched);
    bitmap.DrawAt(surface.dc(), 0, 0);
    // Pixel (5, 1) has index 5 + 1 = 6, and entry 6 is (6, 255 - 6, 7 * 6).
    EXPECT_EQ(surface.At(5, 1), RGB(6, 249, 42)) << "index 6 of the colour table";
    EXPECT_TRUE(bitmap.BuildPalette());
}

// ---- CBitmapDialog ----

class BitmapPage {
public:
    // Sets the bitmap before the window is created and keeps the outcome in loaded, since a
    // constructor cannot return it. Tests that need the bitmap assert on loaded first.
    explicit BitmapPage(UINT bitmapId, int mode) : dialog(kBitmapPage, nullptr)
    {
        loaded = dialog.SetBitmap(bitmapId, mode);
        dialog.Create(kBitmapPage, nullptr);
        size = ClientSize(dialog.m_hWnd);
    }
    // The page's background as its erasing paints it.
    std::unique_ptr<Surface> Erase()
    {
        auto surface = std::make_unique<Surface>(size.cx, size.cy, kUntouched);
        // The erase message carries the DC to paint on, so the background lands on the memory
        // surface and the window need not be visible.
        SendMessageW(dialog.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface->dc()), 0);
        return surface;
    }
    CBitmapDialog dialog;
    BOOL loaded = FALSE;
    SIZE size{};
};

TEST(BitmapDialog, TileRepeatsTheBitmapFromTheTopLeftCorner)
{
    BitmapPage page(kBitmap24, BITMAP_TILE);
    ASSERT_TRUE(page.loaded);
    // These limits keep the fixed sample points below inside the page, whatever size the dialog
    // font gives it.
    ASSERT_GT(page.size.cx, 45);
    ASSERT_GT(page.size.cy, 25);
    auto s = page.Erase();
    EXPECT_EQ(s->At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(s->At(20, 0), RGB(255, 0, 0));
    // Tiles are 20 by 10, so (20, 0) and (40, 20) are first pixels of a tile, (19, 9) and (39, 19)
    // are last ones, and (25, 15) is point (5, 5) inside its tile.
    EXPECT_EQ(s->At(40, 20), RGB(255, 0, 0));
    EXPECT_EQ(s->At(19, 9), RGB(0, 0, 255));
    EXPECT_EQ(s->At(39, 19), RGB(0, 0, 255));
    EXPECT_EQ(s->At(25, 15), RGB(0, 255, 0));
    // The last tiles are cut at the client edge.
    EXPECT_EQ(s->At(page.size.cx - 1, page.size.cy - 1),
              (page.size.cx % 20 == 0 && page.size.cy % 10 == 0) ? RGB(0, 0, 255) : RGB(0, 255, 0));
}

TEST(BitmapDialog, LargeBitmapIsTiledOnceAtTheOriginAndCentredWithNegativeOffsets)
{
    BitmapPage tiled(kLarge, BITMAP_TILE);
    ASSERT_TRUE(tiled.loaded);
    // The page must be narrower than the 600 pixels of the bitmap, or a second tile would appear
    // beside the first.
    ASSERT_LT(tiled.size.cx, 600);
    auto t = tiled.Erase();
    EXPECT_EQ(t->At(0, 0), RGB(0, 0, 0));
    // Each pixel of kLarge encodes its own place: red is x modulo 256, green is y modulo 256, and
    // blue carries the multiples of 256. Pixel (17, 9) is therefore (17, 9, 0).
    EXPECT_EQ(t->At(17, 9), RGB(17, 9, 0));

    BitmapPage centred(kLarge, BITMAP_CENTER);
    auto c = centred.Erase();
    // In a client area 400 wide the offset would be -100, and client column 30 would show bitmap
    // column 130.
    int offsetX = (centred.size.cx - 600) / 2, offsetY = (centred.size.cy - 500) / 2;
    ASSERT_LT(offsetX, 0);
    for (auto [x, y] : {std::pair{0, 0}, {30, 20}}) {
        int bx = x - offsetX, by = y - offsetY;
        EXPECT_EQ(c->At(x, y), RGB(bx % 256, by % 256, (bx / 256) * 64 + by / 256)) << x << "," << y;
    }
}

TEST(BitmapDialog, CentreErasesFirstAndDrawsTheBitmapInTheMiddle)
{
    BitmapPage page(kBitmap24, BITMAP_CENTER);
    auto s = page.Erase();
    // Rounds down as integer division does; the exact corner checks below hold only if the page
    // rounds the same way.
    int x = (page.size.cx - 20) / 2, y = (page.size.cy - 10) / 2;
    EXPECT_EQ(s->At(x, y), RGB(255, 0, 0));
    EXPECT_EQ(s->At(x + 19, y + 9), RGB(0, 0, 255));
    COLORREF face = GetSysColor(COLOR_3DFACE);
    // The dialog face colour, and not kUntouched, shows that the area around the bitmap was erased
    // as well.
    EXPECT_EQ(s->At(0, 0), face);
    EXPECT_EQ(s->At(x - 1, y), face);
    EXPECT_EQ(s->At(x + 20, y + 9), face);
}

TEST(BitmapDialog, StretchCoversTheClientAreaWithTheResource)
{
    BitmapPage page(kHalves, BITMAP_STRETCH);
    auto s = page.Erase();
    int midY = page.size.cy / 2;
    EXPECT_EQ(s->At(2, 2), RGB(255, 0, 0));
    // The samples lie at one and three quarters of the width, well away from the seam between the
    // halves, where scaling may mix the two colours.
    EXPECT_EQ(s->At(page.size.cx / 4, midY), RGB(255, 0, 0));
    EXPECT_EQ(s->At(page.size.cx * 3 / 4, midY), RGB(0, 0, 255));
    EXPECT_EQ(s->At(page.size.cx - 2, page.size.cy - 2), RGB(0, 0, 255));
}

TEST(BitmapDialog, WithoutItsBitmapThePageErasesAndColoursByDefault)
{
    BitmapPage page(4711, BITMAP_STRETCH);
    EXPECT_FALSE(page.loaded);
    auto s = page.Erase();
    EXPECT_EQ(s->At(5, 5), GetSysColor(COLOR_3DFACE));
    HWND label = GetDlgItem(page.dialog.m_hWnd, 9101);
    Surface dc(4, 4, kUntouched);
    // A hollow brush would mean that the label was treated as lying on a bitmap. Without one the
    // page must leave the label to the default colouring.
    EXPECT_NE(SendMessageW(page.dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.dc()),
                           reinterpret_cast<LPARAM>(label)),
              reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

TEST(BitmapDialog, ControlsDrawTransparentlyExceptATrackbar)
{
    BitmapPage page(kBitmap24, BITMAP_TILE);
    HWND hwnd = page.dialog.m_hWnd;
    auto hollow = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    Surface dc(4, 4, kUntouched);
    // Returns the brush the page answers with. The background mode is set back to OPAQUE first, so
    // that a TRANSPARENT left by an earlier call cannot pass for the work of this one.
    auto colour = [&](UINT msg, int id) {
        SetBkMode(dc.dc(), OPAQUE);
        return SendMessageW(hwnd, msg, reinterpret_cast<WPARAM>(dc.dc()),
                            reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
    };
    EXPECT_EQ(colour(WM_CTLCOLORSTATIC, 9101), hollow);
    EXPECT_EQ(GetBkMode(dc.dc()), TRANSPARENT);
    // Control 9102 is the trackbar. It gets neither the hollow brush nor the transparent mode.
    EXPECT_NE(colour(WM_CTLCOLORSTATIC, 9102), hollow);
    EXPECT_EQ(GetBkMode(dc.dc()), OPAQUE);
    EXPECT_EQ(colour(WM_CTLCOLORBTN, 9101), hollow);
}

TEST(BitmapDialog, TemplateFoundByItsNameOrNamedWhenCreated)
{
    CBitmapDialog named(L"BASES_NAMED", nullptr);
    ASSERT_TRUE(named.SetBitmap(kBitmap24, BITMAP_TILE));
    // Create is given no template here and has to use the name passed to the constructor.
    ASSERT_TRUE(named.Create(nullptr));
    EXPECT_EQ(named.ItemText(9101), L"named");
    SIZE size = ClientSize(named.m_hWnd);
    Surface s(size.cx, size.cy, kUntouched);
    SendMessageW(named.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc()), 0);
    EXPECT_EQ(s.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(s.At(39, 19), RGB(0, 0, 255));

    // Modal as well; a name that is no template fails as a missing number does.
    CBitmapDialog modal(L"BASES_NAMED", nullptr);
    // The work is queued before DoModal because DoModal does not return until the dialog ends. The
    // timer step runs inside its message loop and ends it with 7.
    modal_work::Start({[&] { modal.EndDialog(7); }});
    EXPECT_EQ(modal.DoModal(), 7);
    modal_work::Clear();
    EXPECT_EQ(CBitmapDialog(L"NO_SUCH_TEMPLATE", nullptr).DoModal(), -1);

    // Built without a template, the dialog takes the one that is named at creation.
    CBitmapDialog later;
    ASSERT_TRUE(later.Create(kBitmapPage, nullptr));
    EXPECT_EQ(later.ItemText(9101), L"label");
}

TEST(ResizingDialog, NamedTemplateHasNoNumberForItsKeyAndKeepsItsCreationSize)
{
    CXResizingDialog dialog(L"BASES_NAMED", nullptr);
    // The key is made from the template's number, and a template found by name has none.
    EXPECT_EQ(dialog.GetDialogKey(), L"0");
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.ItemText(9101), L"named");
    RECT window = WindowRect(dialog.m_hWnd);
    EXPECT_EQ(dialog.m_szMinTrack.cx, window.right - window.left);
    EXPECT_NE(GetWindowLongPtrW(dialog.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

TEST(ResizingDialog, WithItsBitmapLabelsAndButtonsColourAsOnABitmapPage)
{
    auto hollow = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // Runs the same checks with and without a bitmap, because the label's colouring depends on it
    // while the trackbar and the dialog itself answer alike in both cases.
    for (bool withBitmap : {true, false}) {
        CXResizingDialog dialog(kBitmapPage, nullptr);
        if (withBitmap) {
            ASSERT_TRUE(dialog.SetBitmap(kBitmap24, BITMAP_TILE));
        }
        ASSERT_TRUE(dialog.Create(kBitmapPage, nullptr));
        // Has to differ from the hollow brush, or the comparisons below could not tell the two
        // answers apart.
        ASSERT_NE(dialog.m_brush, hollow) << "the key colour's brush, made by the page";
        HWND label = GetDlgItem(dialog.m_hWnd, 9101);
        // The label prints itself on the brush its page gives it.
        SIZE size = ClientSize(label);
        Surface printed(size.cx, size.cy, kUntouched);
        // Makes the label paint itself on the surface, which shows the brush it received from its
        // page. The bottom right pixel is sampled.
        SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
        EXPECT_EQ(printed.At(size.cx - 1, size.cy - 1), withBitmap ? RGB(230, 230, 250) : kUntouched)
            << (withBitmap ? "the key colour, as on a bitmap page"
                           : "see-through, as on a colour-keyed page");
        Surface dc(4, 4, kUntouched);
        auto colour = [&](UINT msg, HWND control) {
            SetBkMode(dc.dc(), OPAQUE);
            return reinterpret_cast<HBRUSH>(SendMessageW(
                dialog.m_hWnd, msg, reinterpret_cast<WPARAM>(dc.dc()), reinterpret_cast<LPARAM>(control)));
        };
        // Compares two truth values: with a bitmap the answer must be the page's own brush, and
        // without one it must be something else.
        EXPECT_EQ(colour(WM_CTLCOLORBTN, label) == dialog.m_brush, withBitmap);
        // Unlike CBitmapDialog, which leaves the trackbar to the default, this class gives it the
        // hollow brush and transparent mode.
        EXPECT_EQ(colour(WM_CTLCOLORSTATIC, GetDlgItem(dialog.m_hWnd, 9102)), hollow) << "the trackbar";
        EXPECT_EQ(GetBkMode(dc.dc()), TRANSPARENT);
        EXPECT_EQ(colour(WM_CTLCOLORDLG, dialog.m_hWnd), dialog.m_brush);
    }
}

// ---- CArcBitmapDialog ----

struct ScaleFactor {
    // Holds a display scale for the life of the object. The destructor sets 1.0 and not the
    // previous value, so scales must not be nested.
    explicit ScaleFactor(double factor) { SetDisplayScaleFactor(factor); }
    ~ScaleFactor() { SetDisplayScaleFactor(1.0); }
};

// A page attached to its background window at a scale of 1.5. The order of the members matters:
// the scale is set before either window object is built, and the page is destroyed before the
// background it was attached to.
class ArcPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(background.Create(IDD_MAIN_BACKGROUND, nullptr));
        // Attached before the page is created, so that creation already sizes the background and
        // makes the page its owner, as the first test checks.
        page.AttachToBackground(&background);
        ASSERT_TRUE(page.Create(kArcPage, nullptr));
    }
    ScaleFactor scale{1.5};  // a margin of 15 pixels
    CVrPngBkDlg background{nullptr};
    CArcBitmapDialog page{kArcPage, nullptr};
};

TEST_F(ArcPage, BackgroundIsThePagePlusTheScaledMarginOnEverySideAndFollowsTheMove)
{
    RECT p = WindowRect(page.m_hWnd);
    // The margin of 15 on two sides adds 30.
    EXPECT_EQ(background.m_nWidth, p.right - p.left + 30);
    EXPECT_EQ(background.m_nHeight, p.bottom - p.top + 30);
    EXPECT_EQ(background.m_hOwner, page.m_hWnd);
    EXPECT_EQ(GetWindowLongPtrW(page.m_hWnd, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_NE(GetWindowLongPtrW(page.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);

    SetWindowPos(page.m_hWnd, nullptr, 301, 203, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT b = WindowRect(background.m_hWnd);
    // The background starts one margin before the page: 301 - 15 = 286 and 203 - 15 = 188.
    EXPECT_EQ(b.left, 286);
    EXPECT_EQ(b.top, 188);

    SetWindowPos(page.m_hWnd, nullptr, 0, 0, 240, 160, SWP_NOMOVE | SWP_NOZORDER);
    // The background follows a change of size as well: 240 + 30 and 160 + 30.
    EXPECT_EQ(background.m_nWidth, 270);
    EXPECT_EQ(background.m_nHeight, 190);
}

TEST_F(ArcPage, MovesToTheLastAppliedPlaceOrThreeBelowTheBackgroundLeaveItAlone)
{
    // Sends the message without moving the page, so that the handler sees exactly these
    // coordinates and can be given the same ones twice.
    auto moveTo = [&](int x, int y) { SendMessageW(page.m_hWnd, WM_MOVE, 0, MAKELPARAM(x, y)); };
    auto backgroundAt = [&]() {
        RECT b = WindowRect(background.m_hWnd);
        return std::pair{static_cast<int>(b.left), static_cast<int>(b.top)};
    };
    moveTo(411, 222);
    // 411 - 15 = 396 and 222 - 15 = 207.
    EXPECT_EQ(backgroundAt(), std::pair(396, 207));
    // The same place again: the background stays where it was put meanwhile.
    SetWindowPos(background.m_hWnd, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    moveTo(411, 222);
    EXPECT_EQ(backgroundAt(), std::pair(50, 60));
    // A background whose top edge is exactly three pixels above its place.
    SetWindowPos(background.m_hWnd, nullptr, 405, 227, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The place for this move is (405, 230). The background's top is at 227, three less, and in
    // that one case it is left where it is.
    moveTo(420, 245);
    EXPECT_EQ(backgroundAt(), std::pair(405, 227));
    moveTo(420, 246);
    // One pixel further down the place is 231, four below the top at 227, and the background moves
    // again.
    EXPECT_EQ(backgroundAt(), std::pair(405, 231));
}

// Posts the click and does not send it, so that it passes through the message loop, where a modal
// page can filter input before the button sees it.
void PostClick(HWND button)
{
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

BOOL CALLBACK FindPromptBox(HWND hwnd, LPARAM param)
{
    // A prompt box is recognised by its text control and by being visible. Returning TRUE goes on
    // to the next window; the FALSE below stops at the first match.
    if (!GetDlgItem(hwnd, IDC_PROMPT_TEXT) || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

// The open prompt box of this thread.
HWND OpenPromptBox()
{
    // Stays null when the thread has no visible prompt box.
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindPromptBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A page that counts its OK clicks and refuses to close.
class CountingPage : public CArcBitmapDialog {
public:
    CountingPage() : CArcBitmapDialog(kArcPage, nullptr) {}
    // Counts the click and passes it on, so OK still ends a modal page.
    void OnOK() override
    {
        ++clicks;
        CArcBitmapDialog::OnOK();
    }
    // Counts the request without calling the base class, which keeps the page open.
    void OnCancel() override { ++closeRequests; }
    int clicks = 0;
    int closeRequests = 0;
};

TEST_F(ArcPage, PromptOverThePageSwallowsItsClicksAndDragsUntilItCloses)
{
    // The page runs modally, as the wizard's pages do, and opens the prompt
    // from its own loop; the clicks go through the loops as posted input.
    CountingPage covered;
    covered.AttachToBackground(&background);
    // The starting values differ from the expected ones, so a step that did not run makes the test
    // fail.
    int clicksUnderPrompt = -1, promptResult = 0;
    LRESULT hitUnderPrompt = 0, hitAfter = 0;
    bool flagUnderPrompt = false;
    // Hit tests take screen coordinates, and the place is worked out at the time of the call
    // because the window does not exist until DoModal creates it.
    auto corner = [&] {
        RECT p = WindowRect(covered.m_hWnd);
        return MAKELPARAM(p.left + 3, p.top + 3);
    };
    auto ok = [&] { return GetDlgItem(covered.m_hWnd, IDOK); };
    // The first step opens the prompt from the page's loop and returns when
    // it closes; the next two run meanwhile, in the prompt's loop.
    modal_work::Start({[&] {
                           // This call blocks inside the first step. The work list has already
                           // moved on to the next step by then, so the timer ticks that arrive in
                           // the prompt's loop run steps two and three.
                           promptResult = PromptOverPage(covered, PROMPT_OK_CANCEL, L"covered");
                           hitAfter = SendMessageW(covered.m_hWnd, WM_NCHITTEST, 0, corner());
                           // Escape and F1 stay swallowed; the click ends the page.
                           PostMessageW(ok(), WM_KEYDOWN, VK_ESCAPE, 0);
                           // Posted messages are handled in order, so both keys are dealt with
                           // before the click ends the page. A key that got through as a cancel
                           // would show in closeRequests.
                           PostMessageW(ok(), WM_KEYDOWN, VK_F1, 0);
                           PostClick(ok());
                       },
                       [&] {
                           flagUnderPrompt = covered.m_bPromptOpen;
                           hitUnderPrompt = SendMessageW(covered.m_hWnd, WM_NCHITTEST, 0, corner());
                           // The click is left in the queue for the prompt's loop; its effect is
                           // read one timer step later.
                           PostClick(ok());
                       },
                       [&] {
                           clicksUnderPrompt = covered.clicks;
                           // Posted, so that this step can return before the prompt closes.
                           PostMessageW(GetDlgItem(OpenPromptBox(), IDCANCEL), BM_CLICK, 0, 0);
                       }});
    EXPECT_EQ(covered.DoModal(), IDOK);
    modal_work::Clear();
    EXPECT_EQ(promptResult, IDCANCEL);
    EXPECT_TRUE(flagUnderPrompt);
    EXPECT_EQ(hitUnderPrompt, HTNOWHERE);
    EXPECT_EQ(clicksUnderPrompt, 0);
    EXPECT_FALSE(covered.m_bPromptOpen);
    EXPECT_EQ(hitAfter, HTCAPTION);
    // The one counted click is the one posted after the prompt had closed.
    EXPECT_EQ(covered.clicks, 1);
    EXPECT_EQ(covered.closeRequests, 0);
}

TEST(BitmapDialog, PlainPageUnderAPromptTakesNoInputUntilItCloses)
{
    // A page of the plain kind has no covered state: the box disables it.
    BitmapPage page(kBitmap24, BITMAP_TILE);
    HWND hwnd = page.dialog.m_hWnd;
    // Starts as true, so the check below passes only if the step ran and found the page disabled.
    bool enabledUnderPrompt = true;
    modal_work::Start({[&] {
        enabledUnderPrompt = IsWindowEnabled(hwnd);
        PostMessageW(GetDlgItem(OpenPromptBox(), IDCANCEL), BM_CLICK, 0, 0);
    }});
    EXPECT_EQ(PromptOverPage(page.dialog, PROMPT_OK_CANCEL, L"covered"), IDCANCEL);
    modal_work::Clear();
    EXPECT_FALSE(enabledUnderPrompt);
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

TEST_F(ArcPage, SystemMenuMoveIsRefusedUnderAPrompt)
{
    RECT before = WindowRect(page.m_hWnd);
    page.m_bPromptOpen = true;
    // The system uses the low four bits of the command itself, and SC_MOVE with 2 is what dragging
    // a caption produces. If the page passed it on, the system would start its own move loop.
    SendMessageW(page.m_hWnd, WM_SYSCOMMAND, SC_MOVE | 2, MAKELPARAM(before.left + 5, before.top + 5));
    EXPECT_EQ(WindowRect(page.m_hWnd).left, before.left);
}

TEST(PngBackground, CloseFromTheTaskbarAsksThePageAndKeepsTheBackgroundWhenItStays)
{
    CVrPngBkDlg background(nullptr);
    ASSERT_TRUE(background.Create(IDD_MAIN_BACKGROUND, nullptr));
    ShowWindow(background.m_hWnd, SW_SHOWNA);
    CountingPage page;
    page.AttachToBackground(&background);
    ASSERT_TRUE(page.Create(kArcPage, nullptr));
    ASSERT_EQ(background.m_hOwner, page.m_hWnd);
    SendMessageW(background.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Closing the background is passed to the page as a cancel. CountingPage does not act on it,
    // so the background must stay, and stay visible.
    EXPECT_EQ(page.closeRequests, 1);
    ASSERT_TRUE(IsWindow(background.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(background.m_hWnd));
}

TEST(PngBackground, MinimisedWindowShowsItsIconInTheMiddle)
{
    CVrPngBkDlg background(nullptr);
    ASSERT_TRUE(background.Create(IDD_MAIN_BACKGROUND, nullptr));
    int size = GetSystemMetrics(SM_CXICON);
    // One bit per pixel, and zero means opaque, so the whole square of the icon is drawn.
    std::vector<BYTE> andMask(static_cast<size_t>(size * size / 8), 0);
    // A 32 bit pixel holds red in its third byte, which makes this pure red.
    std::vector<DWORD> colour(static_cast<size_t>(size * size), 0x00FF0000);
    classlib::CBitmapHandle mask(CreateBitmap(size, size, 1, 1, andMask.data()));
    classlib::CBitmapHandle pixels(CreateBitmap(size, size, 1, 32, colour.data()));
    ICONINFO info{TRUE, 0, 0, mask, pixels};
    HICON icon = CreateIconIndirect(&info);
    // Odd sizes, where the half pixel of the centring shows.
    SetWindowPos(background.m_hWnd, nullptr, 0, 0, 301, 201, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SIZE client = ClientSize(background.m_hWnd);
    // With an odd client width and an even icon the centre falls on a half pixel, and the rounding
    // can be seen.
    ASSERT_EQ(client.cx % 2, 1);
    Surface s(client.cx, client.cy, kUntouched);
    PaintMinimisedIcon(background.m_hWnd, s.dc(), icon);
    // Adding 1 rounds the half pixel up: a client 301 wide and an icon of 32 give 270 / 2 = 135.
    int x = (client.cx - size + 1) / 2, y = (client.cy - GetSystemMetrics(SM_CYICON) + 1) / 2;
    EXPECT_EQ(s.At(x, y), RGB(255, 0, 0));
    EXPECT_EQ(s.At(x + size - 1, y + size - 1), RGB(255, 0, 0));
    EXPECT_NE(s.At(x - 1, y), RGB(255, 0, 0));
    EXPECT_NE(s.At(x + size, y + size - 1), RGB(255, 0, 0));
    // CreateIconIndirect makes its own copies of the two bitmaps, so the icon is destroyed here
    // and the bitmaps by their handles.
    DestroyIcon(icon);
}

TEST(PngBackground, RedrawShowsTheLastImageAtTheStoredSizeAgain)
{
    CVrPngBkDlg background(nullptr);
    ASSERT_TRUE(background.Create(IDD_MAIN_BACKGROUND, nullptr));
    auto size = [&] {
        RECT r = WindowRect(background.m_hWnd);
        return std::pair{static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
    };
    background.SetImageAndSize(4711, 490, 280);
    EXPECT_EQ(size(), std::pair(490, 280));
    background.RedrawImage();
    // The size passed to SetImageAndSize applied to that one showing. Redrawing returns to the
    // stored 748 by 530 and keeps the image id.
    EXPECT_EQ(size(), std::pair(748, 530));
    EXPECT_EQ(background.m_nImageId, 4711u);
}

TEST(UninstallSplash, MinimisedItPaintsItsIconAndDraggedItShowsIt)
{
    CVorlInitUninstallDlg splash(nullptr);
    ASSERT_TRUE(splash.Create(IDD_UNINSTALL_SPLASH, nullptr));
    // A stock system icon is shared and must not be destroyed.
    splash.m_hIcon = LoadIconW(nullptr, IDI_WARNING);
    EXPECT_EQ(SendMessageW(splash.m_hWnd, WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(splash.m_hIcon));
    bool handled = false;
    // Calls the handler directly, because the handled flag tells whether the splash painted or
    // left the message to the dialog.
    splash.OnMessage(WM_PAINT, 0, 0, handled);
    EXPECT_FALSE(handled) << "shown normally, the dialog paints";
    ShowWindow(splash.m_hWnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(splash.m_hWnd));
    InvalidateRect(splash.m_hWnd, nullptr, TRUE);
    splash.OnMessage(WM_PAINT, 0, 0, handled);
    EXPECT_TRUE(handled) << "the icon in the middle";
}

TEST_F(ArcPage, PageBackgroundIsTheKeyColourAndItsLabelsAreSeeThrough)
{
    Surface dc(4, 4, kUntouched);
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageW(page.m_hWnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc.dc()),
                                              reinterpret_cast<LPARAM>(page.m_hWnd)));
    LOGBRUSH look{};
    // Reads the colour out of the brush handle the page returned.
    ASSERT_TRUE(GetObjectW(brush, sizeof look, &look));
    EXPECT_EQ(look.lbColor, RGB(230, 230, 250));
    RECT client;
    GetClientRect(page.m_hWnd, &client);
    Surface erased(client.right, client.bottom, kUntouched);
    SendMessageW(page.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc()), 0);
    EXPECT_EQ(erased.At(3, 3), RGB(230, 230, 250));
    // Answering TRUE marks the help request as dealt with, so F1 goes no further.
    EXPECT_EQ(SendMessageW(page.m_hWnd, WM_HELP, 0, 0), TRUE);
}

// ---- CXResizingDialog ----

TEST(ResizingDialog, RefusesToShrinkBelowItsCreationSizeAndMovesAnchoredControls)
{
    CXResizingDialog dialog(kResizingPage, nullptr);
    // An anchor without flags is refused. The return value cannot show this, as the first accepted
    // anchor also returns 0, its index, so the list is checked too.
    EXPECT_EQ(dialog.AddAnchor(9301, 0), 0);
    EXPECT_TRUE(dialog.m_anchors.empty());
    EXPECT_EQ(dialog.AddAnchor(9301, ANCHOR_MOVE_X | ANCHOR_SIZE_Y), 0);
    // Both horizontal flags are set on purpose: the checks after resizing show that sizing wins,
    // with the left edge fixed and the right edge 40 further out.
    EXPECT_EQ(dialog.AddAnchor(9302, ANCHOR_SIZE_X | ANCHOR_MOVE_X | ANCHOR_MOVE_Y), 1);
    ASSERT_TRUE(dialog.Create(kResizingPage, nullptr));
    HWND hwnd = dialog.m_hWnd;
    RECT created = WindowRect(hwnd);
    SIZE createdSize{created.right - created.left, created.bottom - created.top};
    EXPECT_EQ(dialog.m_szMinTrack.cx, createdSize.cx);
    EXPECT_EQ(dialog.m_szMinTrack.cy, createdSize.cy);

    MINMAXINFO limits{};
    limits.ptMaxTrackSize = {2000, 1500};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, createdSize.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, createdSize.cy);
    // The dialog lowers the largest tracking height it is offered by 35.
    EXPECT_EQ(limits.ptMaxTrackSize.y, 1500 - 35);

    // Taken at creation size, as the base for the differences of 40 and 30 below.
    RECT moves = ChildRect(hwnd, 9301), edit = ChildRect(hwnd, 9302), stays = ChildRect(hwnd, 9303);
    SetWindowPos(hwnd, nullptr, 0, 0, createdSize.cx + 40, createdSize.cy + 30, SWP_NOMOVE | SWP_NOZORDER);
    RECT r = ChildRect(hwnd, 9301);
    EXPECT_EQ(r.left, moves.left + 40);
    EXPECT_EQ(r.right, moves.right + 40);
    EXPECT_EQ(r.top, moves.top);
    EXPECT_EQ(r.bottom, moves.bottom + 30);
    r = ChildRect(hwnd, 9302);
    EXPECT_EQ(r.left, edit.left);
    EXPECT_EQ(r.right, edit.right + 40);
    EXPECT_EQ(r.top, edit.top + 30);
    EXPECT_EQ(r.bottom, edit.bottom + 30);
    r = ChildRect(hwnd, 9303);
    // Control 9303 has no anchor and must not move at all.
    EXPECT_TRUE(EqualRect(&r, &stays));

    // Asking for half the size must give the creation size, and the anchored control returns to
    // its first place with it.
    SetWindowPos(hwnd, nullptr, 0, 0, createdSize.cx / 2, createdSize.cy / 2, SWP_NOMOVE | SWP_NOZORDER);
    RECT now = WindowRect(hwnd);
    EXPECT_EQ(now.right - now.left, createdSize.cx);
    EXPECT_EQ(now.bottom - now.top, createdSize.cy);
    r = ChildRect(hwnd, 9301);
    EXPECT_EQ(r.left, moves.left);

    SIZE last = dialog.m_szLast;
    // A minimised window reports a size of 0 by 0, which must not replace the last real size.
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(dialog.m_szLast.cx, last.cx);
    EXPECT_EQ(dialog.m_szLast.cy, last.cy);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.m_szMinTrack.cx, 0);
}

TEST(ResizingDialog, KeyIsTheTemplateIdInLowerCaseHexAndTheGripCornerDragsLikeThePage)
{
    EXPECT_EQ(CXResizingDialog(0xBEEF, nullptr).GetDialogKey(), L"beef");
    CXResizingDialog dialog(kResizingPage, nullptr);
    // The template number 9300 is 2454 in hexadecimal.
    EXPECT_EQ(dialog.GetDialogKey(), L"2454");
    ASSERT_TRUE(dialog.Create(kResizingPage, nullptr));
    RECT client;
    GetClientRect(dialog.m_hWnd, &client);
    POINT grip{client.right - 2, client.bottom - 2};
    // The hit test expects screen coordinates, while the point was taken from the client
    // rectangle.
    ClientToScreen(dialog.m_hWnd, &grip);
    // The grip is drawn but not wired to the hit test: its corner drags the
    // page as any free spot does, and is dead under a prompt.
    EXPECT_EQ(SendMessageW(dialog.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    EXPECT_EQ(dialog.OnGripHitTest(grip), HTCAPTION);
    dialog.m_bPromptOpen = true;
    EXPECT_EQ(dialog.OnGripHitTest(grip), HTNOWHERE);
}

// ---- the rounded family ----

TEST(RoundedDialog, BodyIsAWhiteRoundedRectangleAndTheWindowTakesItsShape)
{
    CVrDialog dialog(kRoundedWindow, nullptr);
    ASSERT_TRUE(dialog.Create(kRoundedWindow, nullptr));
    EXPECT_EQ(GetWindowLongPtrW(dialog.m_hWnd, GWL_STYLE) & WS_CAPTION, 0);
    SIZE size = ClientSize(dialog.m_hWnd);
    Surface s(size.cx, size.cy, kUntouched);
    dialog.PaintBody(s.dc());
    EXPECT_EQ(s.At(size.cx / 2, size.cy / 2), RGB(255, 255, 255));
    // The middle of the top edge belongs to the body, while the corners stay unpainted because of
    // the rounding.
    EXPECT_EQ(s.At(size.cx / 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(s.At(0, 0), kUntouched);
    EXPECT_EQ(s.At(size.cx - 1, size.cy - 1), kUntouched);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    classlib::CGdiHandle<HRGN> shape(CreateRectRgn(0, 0, 0, 0));
    // ERROR would mean that the window has no region and is still a plain rectangle.
    ASSERT_NE(GetWindowRgn(dialog.m_hWnd, shape), ERROR);
    EXPECT_TRUE(PtInRegion(shape, size.cx / 2, size.cy / 2));
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
}

TEST(RoundedDialog, EscapeAndEnterDoNotEndTheDialogEx)
{
    CVrDialogEx dialog(kRoundedWindow, nullptr);
    modal_work::Start({[&] {
                           // Both keys are posted one timer step before the dialog is ended. If
                           // either of them closed it, DoModal would return something other than
                           // 42.
                           PostMessageW(dialog.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
                           PostMessageW(dialog.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
                       },
                       [&] { dialog.EndDialog(42); }});
    EXPECT_EQ(dialog.DoModal(), 42);
    modal_work::Clear();
}

TEST(RoundedDialog, BitmapDialogPaintsTheStretchedBitmapOrRefusesAMissingOne)
{
    CVrBitmapDialog dialog(kRoundedWindow, nullptr);
    ASSERT_TRUE(dialog.Create(kRoundedWindow, nullptr));
    // The value while no bitmap has been chosen.
    EXPECT_EQ(dialog.m_nBitmapId, -1);
    EXPECT_TRUE(dialog.SetBackgroundBitmap(kHalves));
    SIZE size = ClientSize(dialog.m_hWnd);
    Surface s(size.cx, size.cy, kUntouched);
    dialog.PaintBody(s.dc());
    EXPECT_EQ(s.At(size.cx / 4, size.cy / 2), RGB(255, 0, 0));
    EXPECT_EQ(s.At(size.cx * 3 / 4, size.cy / 2), RGB(0, 0, 255));
    // The stretched bitmap is cut to the rounded shape too.
    EXPECT_EQ(s.At(0, 0), kUntouched);
    EXPECT_FALSE(dialog.SetBackgroundBitmap(4711));
}

// ---- rules of the pages without a road ----

struct PathCase {
    const wchar_t* path;
    // 0 means that the folder is accepted.
    int textId;
    int kind;
};

class DestinationPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DestinationPath, ChecksTheTypedFolderInOrder)
{
    const PathCase& c = GetParam();
    PathComplaint complaint = CheckDestinationPath(c.path);
    EXPECT_EQ(complaint.textId, c.textId);
    // An accepted folder has no prompt to show, so its kind is not compared.
    if (c.textId != 0) {
        EXPECT_EQ(complaint.kind, c.kind);
    }
}

// A drive letter needs its colon and a backslash, so "C:" and "C:folder" fail as input errors. A
// second colon, as in "C:\a:b", counts as an invalid character. A network path with a bad
// character gets the same text with another kind of prompt.
INSTANTIATE_TEST_SUITE_P(Folders, DestinationPath,
                         ::testing::Values(PathCase{L"setup", IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY},
                                           PathCase{L"", IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY},
                                           PathCase{L"C:folder", IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY},
                                           PathCase{L"C:", IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY},
                                           PathCase{L"tools\\setup", IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY},
                                           PathCase{L"C:\\a|b", IDS_PATH_INVALID_CHARS, PROMPT_OK_ONLY},
                                           PathCase{L"C:\\a:b", IDS_PATH_INVALID_CHARS, PROMPT_OK_ONLY},
                                           PathCase{L"\\\\server\\share?x", IDS_PATH_INVALID_CHARS,
                                                    PROMPT_CONFIRM},
                                           PathCase{L"C:\\", 0, 0}, PathCase{L"D:\\Vorlane 2025", 0, 0},
                                           PathCase{L"\\", 0, 0}, PathCase{L"\\\\server\\share", 0, 0}));

TEST(DestinationPath, BrowserChoiceKeepsItsDotsAndGainsTheProductFolder)
{
    // Surrounding spaces and the trailing backslashes go before the product folder is added. Dots
    // at the end of a folder name stay, as the next case shows.
    EXPECT_EQ(DestinationFromBrowser(L"  D:\\Tools\\\\ ", L"Vorlane2025"), L"D:\\Tools\\Vorlane2025");
    EXPECT_EQ(DestinationFromBrowser(L"D:\\dots..\\", L"Vorlane2025"), L"D:\\dots..\\Vorlane2025");
    // The last folder matches the product's name apart from a space, so nothing is added to it.
    EXPECT_EQ(DestinationFromBrowser(L"D:\\Vorlane 2025\\", L"Vorlane2025"), L"D:\\Vorlane 2025");
    EXPECT_EQ(DestinationFromBrowser(L"Vorlane2025", L"Vorlane2025"), L"Vorlane2025");
}

TEST(WelcomeMaintenance, ReloadsTheChoicesOfTheInstalledCopyAndForgetsIt)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"vorl-unit-reload";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring ini = folder + L"\\Setup.ini";
    // A file left by an earlier run would give the first reload something to read.
    DeleteFileW(ini.c_str());
    // The reload works on the global setup state, so each field it reads or changes is given a
    // known value first.
    SetupState.targetDir = folder;
    SetupState.packages.assign(2, SetupPackage{});
    SetupState.packages[0].check = 1;
    SetupState.packageCount = 2;
    SetupState.installed = 1;
    SetupState.classic = 0;
    ReloadInstalledChoices();
    EXPECT_EQ(SetupState.installed, 0);
    EXPECT_EQ(SetupState.packages[0].check, 1) << "nothing to reload from";

    WritePrivateProfileStringW(L"sub1", L"check", L"0", ini.c_str());
    WritePrivateProfileStringW(L"sub2", L"check", L"1", ini.c_str());
    // The sections count from 1, so sub1 belongs to packages[0]. There are two packages, and this
    // third section must not add another.
    WritePrivateProfileStringW(L"sub3", L"check", L"1", ini.c_str());
    WritePrivateProfileStringW(L"SETUP", L"CLASSIC", L"1", ini.c_str());
    // The first reload cleared the flag, so it is set again to show that the second one clears it
    // too.
    SetupState.installed = 1;
    ReloadInstalledChoices();
    EXPECT_EQ(SetupState.installed, 0);
    ASSERT_EQ(SetupState.packages.size(), 2u);
    EXPECT_EQ(SetupState.packages[0].check, 0);
    EXPECT_EQ(SetupState.packages[1].check, 1);
    EXPECT_EQ(SetupState.classic, 1);
    DeleteFileW(ini.c_str());
    // RemoveDirectoryW removes empty folders only, so the file has to go first.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
