// The wizard's buttons drawn into memory: which picture and colour each state
// shows, the fit geometry, display scaling, the check box's click, and the
// small drawing rules (bitmaps in rectangles, the privacy link's underline).
// Images come from this program's own resources: each a plain colour.
#include "tests/test_surface.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/gdi.h"
#include "ui/controls/buttons.h"
#include "ui/controls/color_buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/controls/text_buttons.h"
#include "ui/skin.h"

namespace {

// The pixel checks compare for exact equality, so the pictures and pens use these plain colours.
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kYellow = RGB(255, 255, 0);
// Most surfaces start out grey, so a pixel that is still grey was not drawn on; white is kept
// apart because the fit mode and the text button paint it themselves.
const COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

// The parent of the buttons under test: reflects what a dialog reflects and
// records the clicks it still sees.
struct Parent {
    HWND hwnd = nullptr;
    // Holds control ids from the BN_CLICKED notifications that reflection did not consume. A click
    // the child swallowed leaves no entry.
    std::vector<int> clicks;
    // Gets one entry per recorded click, but only while watched is set, so its indexes match those
    // of clicks only if watched was set from the first click on.
    std::vector<bool> checkSeen;
    // Borrowed pointer to a box on the stack of the running test; the test sets it back to null
    // before the box goes out of scope.
    CVorlShadeButtonST* watched = nullptr;
};
// A window procedure is a free function, so it reaches the fixture's Parent through this pointer.
// It is null until SetUp has created the window and again after TearDown, hence the check before
// each click is recorded.
Parent* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WM_DRAWITEM) {
        LRESULT result = 0;
        // The child gets the message first. A nonzero return means it dealt with it, and its
        // result goes back to the sender; otherwise the parent carries on. Because of this order,
        // GetCheck below reads the state after the box has reacted to the click.
        if (classlib::CWnd::ReflectChildNotify(msg, wParam, lParam, &result)) return result;
        // WM_COMMAND carries the notification code in the high word of wParam and the control id
        // in the low word.
        if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && g_parent) {
            g_parent->clicks.push_back(LOWORD(wParam));
            if (g_parent->watched) g_parent->checkSeen.push_back(g_parent->watched->GetCheck());
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Process-wide preparation that runs once around all tests: GDI+ has to be started before any PNG
// is decoded, and the window class has to exist before the first fixture creates its parent.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
        // Resource ids such as 1 to 4 or 11 to 14 are then looked up in the running executable,
        // which carries the plain-coloured pictures.
        classlib::AfxSetResourceHandle(GetModuleHandleW(nullptr));
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ButtonTestParent";
        RegisterClassW(&wc);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Gives each test a parent window of its own and a display factor of 1.0. The tests mostly call
// the drawing code directly on a memory surface, so they depend neither on paint messages nor on
// the mouse position.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factor is shared by the whole process. It is reset here and again in TearDown, so a
        // test that stops early at a failed ASSERT while at 1.5 cannot change the sizes seen by
        // the next one.
        SetDisplayScaleFactor(1.0);
        // Created without WS_VISIBLE, so the parent stays hidden unless a test shows it.
        m_parent.hwnd = CreateWindowExW(0, L"ButtonTestParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        g_parent = &m_parent;
    }
    void TearDown() override
    {
        // Destroying the parent also destroys the child windows still in it, so tests need to
        // destroy a button themselves only when they create several in a loop.
        DestroyWindow(m_parent.hwnd);
        g_parent = nullptr;
        SetDisplayScaleFactor(1.0);
    }
    // The id travels in the menu argument, which for a child window is its control id, and comes
    // back in WM_COMMAND. A failed creation is not reported here; callers notice it when they
    // assert on SubclassWindow.
    HWND MakeButton(int id, DWORD style, const wchar_t* text = L"", int width = 60, int height = 60)
    {
        return CreateWindowExW(0, L"Button", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                               m_parent.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }
    // Fills in by hand what Windows would send with WM_DRAWITEM and calls DrawItem directly. The
    // state bits are exactly those passed in, whatever the real window's state, and width and
    // height must match the window and surface the caller made.
    static void Draw(classlib::CButton& button, const Surface& surface, UINT state, int width = 60,
                     int height = 60)
    {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button.m_hWnd;
        item.hDC = surface.dc();
        item.rcItem = RECT{0, 0, width, height};
        button.DrawItem(&item);
    }
    // SendMessageW returns after the handler has run, so the hover state can be checked at once.
    static void Hover(CSoftBitmapButton& button, bool on)
    {
        SendMessageW(button.m_hWnd, on ? WM_MOUSEMOVE : WM_MOUSELEAVE, 0, MAKELPARAM(5, 5));
    }
    Parent m_parent;
};

TEST(ScaleByDpi, FollowsTheDisplayFactorAboveOne)
{
    // Halves round up: 14 at 1.25 is 17.5 and gives 18, 30 at 1.25 is 37.5 and gives 38. A factor
    // just above one leaves sizes alone: 30 at 1.05 would be 31.5 but stays 30.
    struct Case {
        double factor;
        int n, expected;
    } cases[] = {{1.0, 16, 16},  {1.0, 30, 30},  {1.05, 16, 16}, {1.05, 30, 30}, {1.25, 16, 20},
                 {1.25, 14, 18}, {1.25, 30, 38}, {1.5, 14, 21},  {1.5, 16, 24},  {1.5, 30, 45}};
    for (const Case& c : cases) {
        SetDisplayScaleFactor(c.factor);
        EXPECT_EQ(ScaleByDpi(c.n), c.expected) << "factor " << c.factor << ", n " << c.n;
    }
    // A plain TEST has no fixture to restore the shared factor, so it is done here.
    SetDisplayScaleFactor(1.0);
}

// PNG ids 1..4 are red, green, blue and yellow; the caption is empty so
// the centre of the face shows the PNG itself.
TEST_F(ButtonTest, PngButtonPicksThePictureAndColourOfTheState)
{
    struct Case {
        const char* name;
        // In the order normal, pressed, hovered, disabled; 0 means the state has no picture of its
        // own.
        int ids[4];
        UINT state;
        bool hover;
        COLORREF picture;
        // Index of the expected text colour. It falls back together with the picture: pressed
        // without a pressed PNG shows picture 1 and takes colour 0, not colour 1.
        int colourSlot;
    } cases[] = {
        {"normal", {1, 2, 3, 4}, 0, false, kRed, 0},
        {"pressed", {1, 2, 3, 4}, ODS_SELECTED, false, kGreen, 1},
        {"pressed without its own PNG", {1, 0, 3, 4}, ODS_SELECTED, false, kRed, 0},
        {"hovered", {1, 2, 3, 4}, 0, true, kBlue, 2},
        {"hovered without a hover PNG", {1, 2, 0, 4}, 0, true, kRed, 0},
        {"disabled wins over hover", {1, 2, 3, 4}, ODS_DISABLED, true, kYellow, 3},
        {"disabled without its own PNG shows hover", {1, 2, 3, 0}, ODS_DISABLED, true, kBlue, 2},
        {"pressed wins over disabled", {1, 2, 3, 4}, ODS_SELECTED | ODS_DISABLED, false, kGreen, 1},
    };
    // Four different values, so the colour that comes back tells which slot was used.
    const COLORREF colours[4] = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)};
    for (const Case& c : cases) {
        CPngButton button;
        ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON)));
        button.SetPngIds(c.ids[0], c.ids[1], c.ids[2], c.ids[3]);
        button.SetTextColors(colours[0], colours[1], colours[2], colours[3]);
        Hover(button, c.hover);
        EXPECT_EQ(button.IsHover(), c.hover) << c.name;
        COLORREF colour = 0;
        // Gives the colour through the pointer and the id of the chosen PNG as its return value;
        // the next test passes null when only the id matters.
        button.FacePng(c.state, &colour);
        EXPECT_EQ(colour, colours[c.colourSlot]) << c.name;
        Surface surface(60, 60, kGrey);
        Draw(button, surface, c.state);
        EXPECT_EQ(surface.At(30, 30), c.picture) << c.name;
        EXPECT_EQ(surface.At(8, 52), c.picture) << c.name << ": stretched over the whole face";
        // Each pass subclasses a new window, so the old one is destroyed while its button object
        // still exists.
        DestroyWindow(button.m_hWnd);
    }
}

TEST_F(ButtonTest, HoverEndsWithTheLeaveNotification)
{
    CPngButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON)));
    // MakeButton asked for BS_PUSHBUTTON, whose value is 0, so these bits were set by
    // SubclassWindow. Without owner drawing the parent would get no WM_DRAWITEM to reflect.
    EXPECT_TRUE(GetWindowLongPtrW(button.m_hWnd, GWL_STYLE) & BS_OWNERDRAW);
    button.SetPngIds(1, 2, 3, 4);
    Hover(button, true);
    EXPECT_EQ(button.FacePng(0, nullptr), 3);
    Hover(button, false);
    EXPECT_FALSE(button.IsHover());
    EXPECT_EQ(button.FacePng(0, nullptr), 1);
}

TEST_F(ButtonTest, PngButtonPaintsBackTheBackgroundItKeptFromUnderIt)
{
    CPngButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON, L"", 30, 20)));
    // The parent's client area as painted: every pixel a colour of its own place.
    Surface parent(80, 60, kGrey);
    // The largest values are 79 * 3 = 237 and 59 * 4 = 236, so no channel overflows a byte and no
    // two pixels share a colour. A copy shifted by even one pixel would show.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) SetPixel(parent.dc(), x, y, RGB(x * 3, y * 4, 77));
    Surface face(30, 20, kGrey);
    // Without a snapshot the call reports false and leaves the target untouched, as the count of
    // all 600 grey pixels shows.
    EXPECT_FALSE(button.PaintBackground(face.dc())) << "nothing kept yet";
    EXPECT_EQ(face.Count(kGrey), 30 * 20);

    ASSERT_TRUE(button.SnapshotBackground(parent.dc()));
    // Drawn over meanwhile, as a face or another window would.
    SetPixel(parent.dc(), 12, 12, kRed);
    // Parent pixel (12, 12), just painted red, lies under the button's (2, 2). That point must
    // come back as RGB(36, 48, 77), which proves the background was copied at the time of the
    // snapshot and is not read from the parent now.
    ASSERT_TRUE(button.PaintBackground(face.dc()));
    // The button stands at (10, 10) of its parent.
    for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {29, 0}, {0, 19}, {29, 19}, {17, 11}})
        EXPECT_EQ(face.At(x, y), RGB((x + 10) * 3, (y + 10) * 4, 77)) << x << "," << y;
}

TEST_F(ButtonTest, PngButtonDrawsAPngOverItsWholeWindow)
{
    // This test reads real window pixels, so the parent has to be visible; SW_SHOWNA shows it
    // without taking the activation.
    ShowWindow(m_parent.hwnd, SW_SHOWNA);
    CPngButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON, L"", 30, 20)));
    UpdateWindow(m_parent.hwnd);
    // Copies the window's current pixels into a memory surface so they can be examined with At.
    // Each call takes a new copy.
    auto shown = [&] {
        auto window = std::make_unique<Surface>(30, 20, kGrey);
        // The temporary window DC lives until the end of the full expression, and so for the whole
        // BitBlt.
        BitBlt(window->dc(), 0, 0, 30, 20, classlib::CWindowDC(button.m_hWnd), 0, 0, SRCCOPY);
        return window;
    };
    // The window must not be blue beforehand, or the checks below would pass without anything
    // being drawn.
    ASSERT_NE(shown()->At(15, 10), kBlue);
    ASSERT_TRUE(button.DrawPngOnWindow(3));
    // An unknown id returns false and leaves the window as it was: the pixels read next are still
    // the blue of picture 3.
    EXPECT_FALSE(button.DrawPngOnWindow(4711));
    auto window = shown();
    // Stretched over the whole window; the edges blend with what was there.
    for (auto [x, y] : {std::pair{15, 10}, {5, 5}, {24, 5}, {5, 14}, {24, 14}})
        EXPECT_EQ(window->At(x, y), kBlue) << x << "," << y;
}

TEST_F(ButtonTest, LabelFlipsBetweenItsHighlightedAndItsOtherPictures)
{
    CLabelEx label;
    HWND hwnd = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, m_parent.hwnd,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(label.SubclassWindow(hwnd));
    ASSERT_TRUE(label.LoadBackground(11));
    ASSERT_TRUE(label.LoadHighlightBackground(12));
    // Draws on a fresh surface each time, so a picture from an earlier call cannot be taken for
    // the current one.
    auto shown = [&] {
        Surface surface(40, 20, kGrey);
        label.Draw(surface.dc(), RECT{0, 0, 40, 20});
        return surface.At(4, 4);
    };
    EXPECT_EQ(shown(), kRed);
    label.FlipHighlight();
    EXPECT_EQ(shown(), kGreen);
    label.FlipHighlight();
    EXPECT_EQ(shown(), kRed);
}

TEST_F(ButtonTest, CaptionIsDrawnInTheColourOfTheState)
{
    CPngButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON, L"", 120, 40)));
    button.SetPngIds(1, 2, 0, 0);
    button.SetCaption(L"WWWW");
    button.SetFontSize(30);
    // Two colours: the first for normal, the second for pressed. The faces are plain red and
    // green, so white or black pixels can come only from the caption.
    button.SetTextColors(RGB(255, 255, 255), RGB(0, 0, 0));
    Surface normal(120, 40, kGrey), pressed(120, 40, kGrey);
    Draw(button, normal, 0, 120, 40);
    Draw(button, pressed, ODS_SELECTED, 120, 40);
    // A lower bound rather than an exact count, because the number of fully coloured pixels
    // depends on the font and its smoothing; the large, wide letters give plenty.
    EXPECT_GT(normal.Count(RGB(255, 255, 255)), 20);
    EXPECT_EQ(normal.Count(RGB(0, 0, 0)), 0);
    EXPECT_GT(pressed.Count(RGB(0, 0, 0)), 20);
    EXPECT_EQ(pressed.Count(RGB(255, 255, 255)), 0);
}

TEST(TextColours, ShortFormsFillTheFourStates)
{
    // The slots are normal, pressed, hovered and disabled. With two colours the hovered state
    // borrows the pressed colour, and disabled takes the normal one until a fourth colour is
    // given.
    struct Case {
        int count;
        COLORREF expected[4];
    } cases[] = {{1, {1, 1, 1, 1}}, {2, {1, 2, 2, 1}}, {3, {1, 2, 3, 1}}, {4, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        // Setting colours needs no window, so the button is not attached to one.
        CSoftBitmapButton button;
        if (c.count == 1) button.SetTextColors(1);
        if (c.count == 2) button.SetTextColors(1, 2);
        if (c.count == 3) button.SetTextColors(1, 2, 3);
        if (c.count == 4) button.SetTextColors(1, 2, 3, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(button.m_crText[k], c.expected[k]) << c.count << " colours, slot " << k;
    }
}

// Bitmaps 11..14 are red, green, blue and yellow; 99 does not exist.
TEST_F(ButtonTest, PressedWithAFailedSelectedBitmapFallsThrough)
{
    CSoftBitmapButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON)));
    // One failed load makes the result false, but the other three pictures are still loaded and
    // used, as the cases below show.
    EXPECT_FALSE(button.LoadBitmaps(11, 99, 13, 14));
    // The cases mean something only if the pressed slot is really empty, so the test stops here
    // otherwise.
    ASSERT_EQ(button.m_bitmaps[CSoftBitmapButton::kSelected], nullptr);
    // With no pressed picture the choice goes on to disabled, then hovered, then normal: the first
    // case is both disabled and hovered and shows yellow, the disabled picture.
    struct Case {
        UINT state;
        bool hover;
        COLORREF picture;
    } cases[] = {{ODS_SELECTED | ODS_DISABLED, true, kYellow},
                 {ODS_SELECTED, true, kBlue},
                 {ODS_SELECTED, false, kRed}};
    for (const Case& c : cases) {
        Hover(button, c.hover);
        Surface surface(60, 60, kGrey);
        Draw(button, surface, c.state);
        EXPECT_EQ(surface.At(30, 30), c.picture) << "state " << c.state << ", hover " << c.hover;
    }
    // An id of 0 means no picture is wanted for that state and does not count as a failure, unlike
    // 99 above.
    EXPECT_TRUE(button.LoadBitmaps(11, 12, 13, 0));
}

TEST_F(ButtonTest, FitKeepsTheProportionsCentredOnWhite)
{
    CSoftBitmapButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON)));
    ASSERT_TRUE(button.LoadBitmaps(20, 0, 0, 0));  // 100 x 50, red
    button.SetStretch(false);
    // Fitting 100 x 50 into 60 x 60 scales by 0.6 to 60 x 30. The picture starts at row (60 - 30)
    // / 2 = 15 and ends at row 44, over the full width, so rows 14 and 45 are the nearest white
    // ones.
    Surface fit(60, 60, kGrey);
    Draw(button, fit, 0);
    EXPECT_EQ(fit.At(30, 14), kWhite);
    EXPECT_EQ(fit.At(30, 15), kRed);
    EXPECT_EQ(fit.At(30, 44), kRed);
    EXPECT_EQ(fit.At(30, 45), kWhite);
    EXPECT_EQ(fit.At(0, 30), kRed);
    EXPECT_EQ(fit.At(59, 30), kRed);
    // The same bitmap now fills the face, so rows 2 and 57, which lay in the white bands before,
    // turn red.
    button.SetStretch(true);
    Surface stretched(60, 60, kGrey);
    Draw(button, stretched, 0);
    EXPECT_EQ(stretched.At(30, 2), kRed);
    EXPECT_EQ(stretched.At(30, 57), kRed);
}

TEST_F(ButtonTest, BitmapsAndCaptionFontFollowTheDisplayScale)
{
    SetDisplayScaleFactor(1.5);
    CSoftBitmapButton button;
    ASSERT_TRUE(button.LoadBitmaps(11, 0, 0, 0));
    // The size is read from the bitmap the button holds, so the scaling has been done by the time
    // loading returns: 8 pixels at 1.5 make 12.
    BITMAP info{};
    GetObjectW(button.m_bitmaps[0], sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 12);
    EXPECT_EQ(info.bmHeight, 12);
    SetDisplayScaleFactor(1.25);
    // 14 * 1.25 = 17.5, rounded up to 18. The font height is worked out from the factor in force
    // at the call, so the same button gives 14 once the factor is back at 1.0.
    EXPECT_EQ(button.CaptionLogFont(14).lfHeight, 18);
    SetDisplayScaleFactor(1.0);
    EXPECT_EQ(button.CaptionLogFont(14).lfHeight, 14);
    // Loading again puts a bitmap made for the new factor into the slot.
    ASSERT_TRUE(button.LoadBitmaps(11, 0, 0, 0));
    GetObjectW(button.m_bitmaps[0], sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 8);
}

TEST_F(ButtonTest, SelectedChoiceShowsItsSelectedPictureWhateverTheState)
{
    SelectBitmapButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(100, BS_PUSHBUTTON)));
    ASSERT_TRUE(button.LoadBitmaps(11, 12, 13, 0));
    Surface plain(60, 60, kGrey), selected(60, 60, kGrey), hovered(60, 60, kGrey);
    Draw(button, plain, 0);
    button.SetSelected(true);
    Draw(button, selected, 0);
    // The selection is still on, so this drawing has both conditions; the selected picture wins
    // although a hover picture, 13, is loaded.
    Hover(button, true);
    Draw(button, hovered, 0);
    EXPECT_EQ(plain.At(30, 30), kRed);
    EXPECT_EQ(selected.At(30, 30), kGreen);
    EXPECT_EQ(hovered.At(30, 30), kGreen);
}

TEST_F(ButtonTest, FinishTileTakesTheLabelLookAtTheScaledSize)
{
    SetDisplayScaleFactor(1.5);
    CFinishPngButton tile;
    CVorlStatic label;
    label.SetFontType(2);
    label.SetTextSizeAndColor(20, RGB(255, 255, 255));
    label.SetText(L"2D Drafting");
    // Takes over font, colour and text, with the size already scaled: 20 at 1.5 gives 30. It does
    // not make the text visible; that happens when a rectangle is set below.
    tile.CopyTextLook(label);
    EXPECT_EQ(tile.m_lfSecond.lfHeight, 30);
    EXPECT_EQ(tile.m_crSecond, RGB(255, 255, 255));
    EXPECT_EQ(tile.m_lfSecond.lfWeight, FW_BOLD);
    EXPECT_EQ(tile.m_strSecond, L"2D Drafting");
    EXPECT_FALSE(tile.m_bShowSecond);
    tile.SetSecondTextRect(RECT{1, 2, 3, 4});
    EXPECT_TRUE(tile.m_bShowSecond);
}

// The check box: clicks reach the box first and then the parent, which sees
// the new state; a box that is not enabled keeps its mark.
TEST_F(ButtonTest, ShadeButtonTogglesOnlyWhenEnabledAndTheParentStillSeesTheClick)
{
    struct Case {
        bool enabled, checked, expected;
    } cases[] = {{true, false, true}, {true, true, false}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        CVorlShadeButtonST box;
        ASSERT_TRUE(box.SubclassWindow(MakeButton(3001, BS_CHECKBOX, L"Extras")));
        m_parent.watched = &box;
        // The same Parent serves every pass, so the records of the previous box must go before
        // this one is clicked.
        m_parent.clicks.clear();
        m_parent.checkSeen.clear();
        box.SetCheck(c.checked);
        box.SetEnabledState(c.enabled);
        // The state also enables or disables the window itself. A disabled window gets no mouse
        // clicks, which is why the notification is sent straight to the parent below: it shows
        // that the box checks its own state too.
        EXPECT_EQ(IsWindowEnabled(box.m_hWnd) != FALSE, c.enabled);
        // What the button sends when it is clicked.
        SendMessageW(m_parent.hwnd, WM_COMMAND, MAKEWPARAM(3001, BN_CLICKED),
                     reinterpret_cast<LPARAM>(box.m_hWnd));
        EXPECT_EQ(box.GetCheck(), c.expected);
        // The click reaches the parent once whether or not the box flipped. The test stops here if
        // it does not, since the next line reads the first entry of checkSeen.
        ASSERT_EQ(m_parent.clicks.size(), 1u);
        EXPECT_EQ(m_parent.checkSeen[0], c.expected);
        m_parent.watched = nullptr;
        DestroyWindow(box.m_hWnd);
    }
}

TEST_F(ButtonTest, ShadeButtonClickedByTheUserFlipsThroughTheRealButton)
{
    CVorlShadeButtonST box;
    ASSERT_TRUE(box.SubclassWindow(MakeButton(3002, BS_AUTOCHECKBOX, L"Extras")));
    // The low four bits hold the button type. Subclassing replaced BS_AUTOCHECKBOX with
    // BS_OWNERDRAW, so Windows no longer keeps a check mark and the box has to flip its own.
    EXPECT_EQ(GetWindowLongPtrW(box.m_hWnd, GWL_STYLE) & 0x0F, BS_OWNERDRAW);
    m_parent.watched = &box;
    // BM_CLICK makes the real button act out a press and release. It then sends BN_CLICKED to the
    // parent, which reflects it to the box, so the whole round trip is covered.
    SendMessageW(box.m_hWnd, BM_CLICK, 0, 0);
    EXPECT_TRUE(box.GetCheck());
    SendMessageW(box.m_hWnd, BM_CLICK, 0, 0);
    EXPECT_FALSE(box.GetCheck());
    EXPECT_EQ(m_parent.clicks, (std::vector<int>{3002, 3002}));
    EXPECT_EQ(m_parent.checkSeen, (std::vector<bool>{true, false}));
    m_parent.watched = nullptr;
}

// Test icons, under the check box's own ids: IDI_CHECK_ON green,
// IDI_UNCHECK_ON navy, IDI_CHECK_OFF olive, IDI_UNCHECK_OFF purple; and 150
// teal.
TEST_F(ButtonTest, ShadeButtonIconAndTextByLook)
{
    struct Case {
        bool checked, enabled;
        COLORREF icon, text;
    } cases[] = {{true, true, RGB(0, 128, 0), RGB(60, 68, 94)},
                 {false, true, RGB(0, 0, 128), RGB(60, 68, 94)},
                 {true, false, RGB(128, 128, 0), RGB(123, 123, 123)},
                 {false, false, RGB(128, 0, 128), RGB(123, 123, 123)}};
    for (const Case& c : cases) {
        CVorlShadeButtonST box;
        ASSERT_TRUE(box.SubclassWindow(MakeButton(3001, BS_CHECKBOX, L"WWWWWW", 160, 30)));
        box.SetCheck(c.checked);
        box.SetEnabledState(c.enabled);
        Surface surface(160, 30, kWhite);
        {
            // The system font is a bitmap font without smoothed edges, so its letters contain the
            // exact text colour that is counted below. The inner scope gives the DC its old font
            // back before the pixels are read.
            classlib::CSelectObject withFont(surface.dc(), GetStockObject(SYSTEM_FONT));
            Draw(box, surface, 0, 160, 30);
        }
        EXPECT_EQ(surface.At(8, 15), c.icon);
        // The 16-pixel icon in a height of 30 starts at row (30 - 16) / 2 = 7, so row 6 is the
        // last one above it.
        EXPECT_EQ(surface.At(8, 6), kWhite) << "the icon sits in the middle of the height";
        EXPECT_GT(surface.Count(c.text), 10);
        // The icon covers columns 0 to 15 and the text starts at 30, so the gap is columns 16 to
        // 29.
        for (int x = 16; x < 30; ++x) EXPECT_EQ(surface.At(x, 15), kWhite) << "nothing between icon and text";
        DestroyWindow(box.m_hWnd);
    }
}

TEST_F(ButtonTest, ShadeButtonAtOneAndAHalf)
{
    SetDisplayScaleFactor(1.5);
    CVorlShadeButtonST box;
    ASSERT_TRUE(box.SubclassWindow(MakeButton(3001, BS_CHECKBOX, L"Extras", 200, 40)));
    EXPECT_EQ(box.IconSize().cx, 24);
    EXPECT_EQ(box.IconSize().cy, 24);
    // The text's left edge scales like the icon: 30 * 1.5 = 45.
    EXPECT_EQ(box.TextRect(RECT{0, 0, 200, 40}).left, 45);
    box.SetCheck(true);
    Surface surface(200, 40, kWhite);
    Draw(box, surface, 0, 200, 40);
    // Column 23 is the last of the 24 the scaled icon covers.
    EXPECT_EQ(surface.At(23, 20), RGB(0, 128, 0)) << "24 pixels wide";
    EXPECT_EQ(surface.At(25, 20), kWhite);
    EXPECT_EQ(surface.At(12, 8), RGB(0, 128, 0)) << "top at (40 - 24) / 2";
    EXPECT_EQ(surface.At(12, 7), kWhite);
}

TEST_F(ButtonTest, SetIconsWithoutUncheckedIdReplacesOnlyTheCheckedIcon)
{
    CVorlShadeButtonST box;
    ASSERT_TRUE(box.SubclassWindow(MakeButton(3001, BS_CHECKBOX, L"", 40, 20)));
    // A zero second id leaves the unchecked icon as it was, so the unchecked box still shows the
    // navy one.
    box.SetIcons(150, 0);
    box.SetCheck(true);
    Surface checked(40, 20, kWhite), unchecked(40, 20, kWhite);
    Draw(box, checked, 0, 40, 20);
    box.SetCheck(false);
    Draw(box, unchecked, 0, 40, 20);
    EXPECT_EQ(checked.At(8, 10), RGB(0, 200, 200));
    EXPECT_EQ(unchecked.At(8, 10), RGB(0, 0, 128));
}

// Bitmap 21: 40 x 10, white left half, blue right half; the ground is grey.
TEST(DrawBitmapInRect, AlignsClipsAndKeysOutWhite)
{
    classlib::AfxSetResourceHandle(GetModuleHandleW(nullptr));
    struct Case {
        const char* name;
        RECT rect;
        int alignment;
        // Pairs of x and the colour expected there, read in row 5, the middle of the rectangle's
        // height. Grey inside the bitmap's left half means that its white was not drawn.
        std::vector<std::pair<int, COLORREF>> row;
    } cases[] = {
        {"left, clipped to the rectangle",
         {10, 0, 30, 10},
         4,
         {{5, kGrey}, {12, kGrey}, {25, kBlue}, {29, kBlue}, {35, kGrey}}},
        {"left, room to spare", {10, 0, 100, 10}, 5, {{15, kGrey}, {35, kBlue}, {49, kBlue}, {51, kGrey}}},
        {"centred", {0, 0, 100, 10}, 1, {{29, kGrey}, {40, kGrey}, {55, kBlue}, {69, kBlue}, {71, kGrey}}},
        {"right", {0, 0, 100, 10}, 2, {{70, kGrey}, {85, kBlue}, {99, kBlue}}},
        {"centred in a narrow rectangle never starts left of it",
         {20, 0, 40, 10},
         1,
         {{15, kGrey}, {35, kBlue}, {45, kGrey}}},
    };
    // A bitmap wider than the rectangle is squeezed, not cut: in the 20 pixels from x = 10, white
    // takes 10 to 19 and blue 20 to 29, so x = 25 is blue. With room it keeps its 40 pixels:
    // centred in 100 it starts at 30, and blue covers 50 to 69.
    for (const Case& c : cases) {
        Surface surface(100, 20, kGrey);
        DrawBitmapInRect(surface.dc(), 21, c.rect, c.alignment);
        for (const auto& [x, colour] : c.row) EXPECT_EQ(surface.At(x, 5), colour) << c.name << ", x " << x;
        EXPECT_EQ(surface.At(35, 15), kGrey) << c.name << ": stretched to the rectangle's height only";
    }
    Surface missing(100, 20, kGrey);
    // An id that does not exist draws nothing: all 100 * 20 = 2000 pixels stay grey.
    DrawBitmapInRect(missing.dc(), 99, RECT{0, 0, 100, 10}, 4);
    EXPECT_EQ(missing.Count(kGrey), 2000);
}

TEST_F(ButtonTest, TextButtonBorderAndTextOffset)
{
    BTextButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(1026, BS_PUSHBUTTON, L"", 200, 40)));
    EXPECT_EQ(button.BorderColor(false), RGB(172, 172, 172));
    EXPECT_EQ(button.BorderColor(true), RGB(0, 120, 215));
    button.SetChecked(true);
    EXPECT_EQ(button.BorderColor(true), RGB(90, 90, 90)) << "checked wins over hover";
    button.SetChecked(false);
    // The layout is set before the first PaintFace, because that call works out the text offset
    // and keeps it.
    button.SetLayout(1);
    Surface surface(200, 40, kGrey);
    button.PaintFace(surface.dc(), false);
    EXPECT_EQ(button.GetTextOffset(), 25);
    EXPECT_EQ(surface.At(100, 0), RGB(172, 172, 172));
    EXPECT_EQ(surface.At(100, 20), kWhite) << "the face inside the border is white";
    // Doubling the height would change an offset derived from the window's size, so an unchanged
    // 25 shows that the second painting reuses the first result.
    SetWindowPos(button.m_hWnd, nullptr, 0, 0, 200, 80, SWP_NOMOVE | SWP_NOZORDER);
    Surface taller(200, 80, kGrey);
    button.PaintFace(taller.dc(), false);
    EXPECT_EQ(button.GetTextOffset(), 25) << "worked out once";
}

// Layout 0: a 16-pixel bitmap slot 2 pixels inside the border, centred on
// the height and stretched down to the inner bottom; bitmap 21 squeezed into
// it shows its blue half on the right of the slot.
TEST_F(ButtonTest, TextButtonPutsItsBitmapInASlotAtTheLeft)
{
    BTextButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(1026, BS_PUSHBUTTON, L"", 200, 40)));
    button.SetBitmapId(21);
    button.SetBackColor(kRed);
    Surface surface(200, 40, kGrey);
    button.PaintFace(surface.dc(), false);
    EXPECT_EQ(surface.At(0, 0), kRed) << "the back colour shows outside the rounded corner";
    EXPECT_EQ(surface.At(5, 20), kWhite) << "white of the bitmap is transparent";
    // The slot starts at x = 1 + 2 = 3 and ends at 18. Squeezed from 40 to 16 pixels, the bitmap
    // has its white half in 3 to 10 and its blue half in 11 to 18, so x = 15 is blue and x = 5
    // shows the face.
    EXPECT_EQ(surface.At(15, 20), kBlue);
    EXPECT_EQ(surface.At(15, 13), kBlue) << "slot top: 1 + (40 - 16) / 2";
    EXPECT_EQ(surface.At(15, 12), kWhite);
    EXPECT_EQ(surface.At(15, 38), kBlue) << "down to the inner bottom";
    EXPECT_EQ(surface.At(20, 20), kWhite) << "never wider than 16";
}

TEST_F(ButtonTest, SwitchFlipsOnEveryReleaseAndHoverWins)
{
    BSwitchButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(1, BS_PUSHBUTTON)));
    // The order is off, hovered, on, as the checks below show: 11 before the flip, 12 after it,
    // and 13 under the mouse in spite of the switch being on.
    button.SetBitmaps(11, 13, 12);
    EXPECT_EQ(button.CurrentBitmap(false), 11);
    // The point lies far outside the 60 x 60 button and no press came before it, yet the switch
    // flips: the release alone counts.
    SendMessageW(button.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));  // released outside
    EXPECT_TRUE(button.IsOn());
    EXPECT_EQ(button.CurrentBitmap(true), 13);
    EXPECT_EQ(button.CurrentBitmap(false), 12);
}

TEST_F(ButtonTest, PrivacyButtonUnderlinesItsTextAcrossTheTextWidth)
{
    const COLORREF teal = RGB(36, 177, 183);
    // One button is wider than its text and one much narrower, so that the margin below turns
    // negative and the underline has to run across the whole width.
    struct Case {
        int width;
    } cases[] = {{200}, {20}};
    for (const Case& c : cases) {
        CMyPrivacySetButton button;
        ASSERT_TRUE(button.SubclassWindow(MakeButton(1057, BS_OWNERDRAW, L"Privacy Policy", c.width, 30)));
        button.SetTextColor(teal);
        Surface surface(c.width, 30, kWhite);
        Draw(button, surface, 0, c.width, 30);
        SIZE extent{};
        // Measured on the surface the button has just drawn on; 14 is the number of characters in
        // the caption.
        GetTextExtentPoint32W(surface.dc(), L"Privacy Policy", 14, &extent);
        int margin = (c.width - extent.cx) / 2;
        // Keeps both test points on the surface. For a text 90 pixels wide, a width of 200 gives
        // margin 55 and points 55 and 143; a width of 20 gives margin -35 and points 0 and 19.
        int first = std::max(0, margin), last = std::min(c.width - 1, c.width - margin - 2);
        EXPECT_EQ(surface.At(first, extent.cy), teal) << "width " << c.width;
        EXPECT_EQ(surface.At(last, extent.cy), teal) << "width " << c.width;
        // Only a text with room on both sides has pixels next to the underline that must stay
        // white.
        if (margin > 1) {
            EXPECT_EQ(surface.At(margin - 1, extent.cy), kWhite);
            EXPECT_EQ(surface.At(c.width - margin + 1, extent.cy), kWhite);
        }
        EXPECT_EQ(surface.At(0, 1), kWhite) << "no fill";
        DestroyWindow(button.m_hWnd);
    }
}

TEST_F(ButtonTest, ColourButtonFillsItsFace)
{
    CColorButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(1, BS_OWNERDRAW, L"", 40, 20)));
    Surface surface(40, 20, kWhite);
    Draw(button, surface, 0, 40, 20);
    // No colour was set, so this is the button's own default face colour.
    EXPECT_EQ(surface.At(2, 2), RGB(239, 233, 235));
    SendMessageW(button.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_TRUE(button.IsPressed());
    SendMessageW(button.m_hWnd, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(button.IsPressed());
}

}  // namespace

// The drawing code's scope guards: at the end of the scope a DC has its
// previous object back, before the object the guard owns is deleted; a
// released object lives on; the memory DC itself is deleted.
TEST(GdiGuards, ScopeEndRestoresTheSelectionThenDeletesWhatItOwns)
{
    // Plain copies of the handles, declared outside the scopes, so that the objects can still be
    // asked about after their guards have ended.
    HDC memoryDC = nullptr;
    HPEN owned = nullptr, released = nullptr;
    {
        classlib::CMemoryDC dc(nullptr);
        memoryDC = dc;
        ASSERT_NE(memoryDC, nullptr);
        HGDIOBJ before = GetCurrentObject(dc, OBJ_PEN);
        {
            classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, kRed));
            classlib::CPenHandle kept(CreatePen(PS_SOLID, 1, kGreen));
            owned = pen;
            {
                classlib::CSelectObject withPen(dc, pen);
                EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), owned);
            }
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), before);
            // The selection guard only puts the previous pen back. The pen itself belongs to its
            // handle object and lives on.
            EXPECT_EQ(GetObjectType(owned), static_cast<DWORD>(OBJ_PEN));
            released = kept.Release();
            // Declared after the pen and therefore destroyed before it: the DC gets its old pen
            // back first, and only then is the pen deleted. In the opposite order the pen would be
            // deleted while still selected, which GDI does not allow.
            classlib::CSelectObject withPenAgain(dc, pen);
        }
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), before);
        // GetObjectType returns 0 for a handle that no longer names an object.
        EXPECT_EQ(GetObjectType(owned), 0u);
        EXPECT_EQ(GetObjectType(released), static_cast<DWORD>(OBJ_PEN));
    }
    EXPECT_EQ(GetObjectType(memoryDC), 0u);
    // Release gave up ownership, so the test has to delete this pen itself.
    DeleteObject(released);
}

// A member that owns a font or bitmap is given a new one again and again
// (a page re-initialised, a picture loaded twice): each Reset deletes the
// one held so far, and only the last lives until the scope ends.
TEST(GdiGuards, ResetDeletesThePreviousObjectAndHoldsTheNew)
{
    HBRUSH first = nullptr, second = nullptr;
    {
        classlib::CBrushHandle brush(CreateSolidBrush(kRed));
        first = brush;
        // Created while the first brush still exists, so the two handles must differ. Created
        // after the deletion, the new brush could be given the old handle value, and the check
        // that the first is gone would fail.
        second = CreateSolidBrush(kGreen);
        // From here on the guard owns the second brush, so the test does not delete it.
        brush.Reset(second);
        EXPECT_EQ(GetObjectType(first), 0u);
        EXPECT_EQ(brush.Get(), second);
        EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_BRUSH));
    }
    EXPECT_EQ(GetObjectType(second), 0u);
}
