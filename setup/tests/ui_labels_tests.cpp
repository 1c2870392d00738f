// The owner-painted labels, the text label, the gradient bar and the link
// control, checked by painting them into memory and by their geometry. Runs
// under Wine with a display: the controls are real windows on a hidden
// parent.
#include "classlib/gdi.h"
#include "engine/engine.h"
#include "ui/controls/hyperlink.h"
#include "ui/controls/labels.h"
#include "ui/controls/static_progress.h"
#include "ui/skin.h"

#include <commctrl.h>

#include "tests/test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the hidden parent saw of the progress bar's notifications.
struct ParentLog {
    // The fixture replaces the whole struct before each test, so the count starts at zero and
    // covers one test only.
    int notified = 0;
    int storedPos = -1;  // the bar's own position when it told the parent
    int nativePos = -1;  // the native control's position at that moment
    // Not owned. It is null except in the gradient tests, where Make sets it once the bar is
    // subclassed; with null here the parent still counts notifications but samples no positions.
    CGradientProgressCtrl* bar = nullptr;
    // Created in SetUp and deleted in TearDown. Controls get it by asking the parent with
    // WM_GETFONT, so the tests can measure with the very font that the labels draw in.
    HFONT font = nullptr;
} g_parent;

// Stands in for the page that owns the controls. It answers the two messages the tests depend on,
// the bar's position notice and the font query, and leaves the rest to the default procedure.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PROGRESS_POS_CHANGED) {
        ++g_parent.notified;
        if (g_parent.bar) {
            // Both positions are sampled inside the handler, while SetPos is still at work. Read
            // after SetPos returned they would be equal, and the order of its steps could not be
            // seen.
            g_parent.storedPos = g_parent.bar->GetPos();
            g_parent.nativePos = static_cast<int>(SendMessageW(g_parent.bar->m_hWnd, PBM_GETPOS, 0, 0));
        }
        return 0;
    }
    // The default procedure would answer null here, and a label that takes its parent's font would
    // then not match the metrics the tests compute.
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(g_parent.font);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives the width in pixels, as a new device context maps one logical unit to one pixel. The
// result is the tests' own yardstick against the layout that a label reports. The font selector is
// declared after the context and therefore goes first, while the context still exists.
int TextWidth(HFONT font, const std::wstring& text)
{
    classlib::CMemoryDC dc(nullptr);
    classlib::CSelectObject withFont(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Expected rows and character counts are computed from these metrics instead of fixed numbers,
// because the font mapper may put another face in Tahoma's place and with it another height.
TEXTMETRICW ParentFontMetrics()
{
    classlib::CMemoryDC probe(nullptr);
    classlib::CSelectObject withFont(probe, g_parent.font);
    TEXTMETRICW tm{};
    GetTextMetricsW(probe, &tm);
    return tm;
}

const COLORREF kWhite = RGB(255, 255, 255);

// Gives each test a new hidden parent and font. Children made through Child belong to that parent
// and are destroyed with it, so a test needs to destroy a control itself only when it wants that
// earlier.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins the scale at 1, so that literal pixel values in the tests, such as text starting at
        // column 4, do not depend on the display's setting.
        SetDisplayScaleFactor(1.0);
        // A window class is registered for the whole process and a second registration of the same
        // name fails, so this part runs for the first test only.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW cls{};
            cls.lpfnWndProc = &ParentProc;
            cls.hInstance = GetModuleHandleW(nullptr);
            cls.lpszClassName = L"UiLabelsTestParent";
            RegisterClassW(&cls);
            INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
            InitCommonControlsEx(&init);
            registered = true;
        }
        // Also drops the bar pointer left by an earlier gradient test, whose control object no
        // longer exists.
        g_parent = ParentLog{};
        // The negative height asks for characters 14 pixels high rather than a cell of 14. Without
        // smoothing, text pixels have no blended shades, which keeps the comparisons by colour
        // exact.
        g_parent.font =
            CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, VARIABLE_PITCH, L"Tahoma");
        m_parent = CreateWindowExW(0, L"UiLabelsTestParent", L"", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the font: destroying the parent destroys its children too, so no
        // control is left that still uses the font when it is deleted.
        DestroyWindow(m_parent);
        DeleteObject(g_parent.font);
        SetDisplayScaleFactor(0);
    }
    // Children sit at the parent's origin. A test that keeps two of them at once passes different
    // ids. The check is an EXPECT because gtest's ASSERT cannot be used in a function that returns
    // a value.
    HWND Child(const wchar_t* cls, const wchar_t* text, DWORD style, int width, int height, int id = 100)
    {
        // For a child window the menu parameter carries the control's id, hence the cast.
        HWND child = CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, width, height, m_parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(child, nullptr);
        return child;
    }
    HWND m_parent = nullptr;
};

// ---- CLabelPath ----

TEST(LabelPathFit, CharactersThatFitTheWidth)
{
    struct Case {
        int width, averageWidth;
        BYTE pitchBits;
        // Whole characters, rounded down: 200 pixels at 14 per character give 14, at 10 per
        // character 20, and 13 pixels at 14 per character give 0.
        int expected;
    } cases[] = {
        {200, 7, TMPF_FIXED_PITCH, 14},  // the bit marks a variable-pitch font: 4 * 7 / 2 = 14 per character
        {200, 7, 0, 20},                 // a true fixed-pitch font: 3 * 7 / 2 = 10 per character
        {13, 7, TMPF_FIXED_PITCH, 0},
        {0, 7, TMPF_FIXED_PITCH, 0},
        {-5, 7, TMPF_FIXED_PITCH, 0},  // no room at all is no characters, not a negative count
    };
    for (const Case& c : cases) {
        TEXTMETRICW tm{};
        tm.tmAveCharWidth = c.averageWidth;
        tm.tmPitchAndFamily = c.pitchBits;
        EXPECT_EQ(CLabelPath::FittingChars(c.width, tm), c.expected) << c.width << " " << c.averageWidth;
    }
    // A font that reports no average width cannot cause a division by zero.
    TEXTMETRICW none{};
    none.tmPitchAndFamily = TMPF_FIXED_PITCH;
    // Only a loose lower bound is asked. What matters is that the count is large and not zero, so
    // that such a font does not cut the text away.
    EXPECT_GT(CLabelPath::FittingChars(200, none), 1000);
}

TEST_F(Controls, PathLabelCutsTheTextToWhatFitsOnOneLine)
{
    const std::wstring path = L"C:\\Program Files\\Pellwick\\Vorlane 2025\\Support\\Templates\\Drawings";
    HWND window = Child(L"Static", path.c_str(), 0, 200, 24);
    CLabelPath label;
    ASSERT_TRUE(label.SubclassWindow(window));
    // The underline has a colour of its own, so that its row can later be searched for this colour
    // alone.
    label.SetUnderline(true, RGB(0, 0, 255));

    // The surface is larger than the client rectangle on purpose: whatever is drawn past the right
    // edge at 200 is recorded here instead of being clipped away unseen.
    Surface canvas(300, 60, kWhite);
    RECT client{0, 0, 200, 24};
    LabelLayout layout = label.Draw(canvas.dc(), client);

    TEXTMETRICW tm = ParentFontMetrics();
    int fits = CLabelPath::FittingChars(200, tm);
    // Makes sure the path really is too long. If it fitted, the checks that follow would say
    // nothing about cutting.
    ASSERT_LT(fits, static_cast<int>(path.size()));
    EXPECT_EQ(layout.shownChars, fits);
    EXPECT_EQ(layout.textX, 4);
    // The line is centred in the 24 rows: a font 16 rows high would start at row (24 - 16) / 2 =
    // 4.
    EXPECT_EQ(layout.textY, (24 - tm.tmHeight) / 2);

    // The text itself stays within what was drawn: one line, no ellipsis.
    int shownWidth = TextWidth(g_parent.font, path.substr(0, static_cast<size_t>(fits)));
    RECT textInk{};
    {
        // A second label without an underline is drawn on its own surface, because the underline
        // starts left of the text and would widen the box that is measured for the ink.
        Surface plain(300, 60, kWhite);
        CLabelPath bare;
        HWND other = Child(L"Static", path.c_str(), 0, 200, 24, 101);
        ASSERT_TRUE(bare.SubclassWindow(other));
        bare.Draw(plain.dc(), client);
        textInk = plain.InkBox(kWhite);
    }
    EXPECT_GE(textInk.left, 4);
    // One column is allowed beyond the measured width, since the ink of a last glyph can reach
    // past its advance width.
    EXPECT_LE(textInk.right, 4 + shownWidth + 1);
    EXPECT_LT(textInk.bottom - textInk.top, 2 * tm.tmHeight);

    // The underline starts 2 pixels left of the text, one row lower than a
    // label's, and is as long as the whole text, not the part shown.
    EXPECT_EQ(layout.underlineY, layout.textY + tm.tmHeight + 1);
    std::vector<int> line = canvas.Columns(layout.underlineY, RGB(0, 0, 255));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), 2);
    // The line ends at the surface's edge if the text is longer than that. A path 400 pixels wide
    // would give min(2 + 400, 300) - 1 = 299 as its last column.
    EXPECT_EQ(line.back(), std::min(2 + TextWidth(g_parent.font, path), canvas.width()) - 1);
}

// ---- CLabelEx ----

TEST_F(Controls, LinkLabelUnderlinesExactlyItsOneLineOfText)
{
    const std::wstring text = L"License Agreement";
    HWND window = Child(L"Static", text.c_str(), 0, 200, 20);
    CLabelEx link;
    ASSERT_TRUE(link.SubclassWindow(window));
    // Child was given no SS_NOTIFY, so the bit can only come from subclassing. Without it a static
    // control sends its parent no click notification.
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & SS_NOTIFY) << "clicks must reach the page";
    // Nothing has sent WM_SETFONT to the label; the font must have been taken over from the
    // parent.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), g_parent.font);
    link.SetTextColor(RGB(22, 93, 255));
    link.SetUnderline(true, RGB(0, 0, 255));
    // Wrapping is on unless it is switched off, as the wrapping test below shows, and the checks
    // here are about a single line.
    link.SetWordWrap(false);

    Surface canvas(240, 40, kWhite);
    LabelLayout layout = link.Draw(canvas.dc(), RECT{0, 0, 200, 20});
    TEXTMETRICW tm = ParentFontMetrics();
    int width = TextWidth(g_parent.font, text);
    EXPECT_EQ(layout.textX, 4);
    EXPECT_EQ(layout.underlineY, layout.textY + tm.tmHeight);
    std::vector<int> line = canvas.Columns(layout.underlineY, RGB(0, 0, 255));
    // An ASSERT, because front and back on an empty vector would be undefined behaviour. The exact
    // count also excludes gaps in the line.
    ASSERT_EQ(static_cast<int>(line.size()), width);
    EXPECT_EQ(line.front(), 4);
    EXPECT_EQ(line.back(), 4 + width - 1);
    // Nowhere else is the underline colour used.
    for (int y = 0; y < canvas.height(); ++y) {
        if (y == layout.underlineY) continue;
        // Would catch an underline that is drawn two rows thick, or once more at another height.
        EXPECT_TRUE(canvas.Columns(y, RGB(0, 0, 255)).empty()) << "row " << y;
    }
}

TEST_F(Controls, LabelWithoutTextDrawsOnlyItsBorder)
{
    HWND window = Child(L"Static", L"", 0, 100, 20);
    CLabelEx label;
    ASSERT_TRUE(label.SubclassWindow(window));
    // The underline is switched on although there is no text: a single blue pixel would fail the
    // comparison below, which allows for red, green and white only.
    label.SetUnderline(true, RGB(0, 0, 255));
    label.SetBorder(true, RGB(255, 0, 0));
    label.SetFillColor(RGB(0, 255, 0));
    Surface canvas(120, 30, kWhite);
    label.Draw(canvas.dc(), RECT{0, 0, 100, 20});
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            COLORREF c = canvas.At(x, y);
            // The rectangle's right and bottom are exclusive, so for 100 by 20 the frame's last
            // column is 99 and its last row 19.
            bool frame = x < 100 && y < 20 && (x == 0 || y == 0 || x == 99 || y == 19);
            bool inside = x > 0 && y > 0 && x < 99 && y < 19;
            COLORREF expected = frame ? RGB(255, 0, 0) : inside ? RGB(0, 255, 0) : kWhite;
            // Stops at the first wrong pixel; an EXPECT could report up to 120 * 30 = 3600 of
            // them.
            ASSERT_EQ(c, expected) << x << "," << y;
        }
}

TEST_F(Controls, PlainLabelWrapsInsideItsClientArea)
{
    const std::wstring text =
        L"Vorlane 2025 installs the drafting program, its help and the sample drawings.";
    HWND window = Child(L"Static", text.c_str(), 0, 120, 100);
    CLabelEx label;
    ASSERT_TRUE(label.SubclassWindow(window));
    // Larger than the label's 120 by 100, so that text running out of the client area would show
    // up as ink beyond it.
    Surface canvas(300, 140, kWhite);
    label.Draw(canvas.dc(), RECT{0, 0, 120, 100});
    RECT ink = canvas.InkBox(kWhite);
    EXPECT_LE(ink.right, 120);
    EXPECT_LE(ink.bottom, 100);
    // 14 is the character height the fixture asks for. The ink of a single line stays below twice
    // that, so anything taller has been wrapped.
    EXPECT_GT(ink.bottom - ink.top, 2 * 14) << "a long text takes several lines";
}

// ---- CVorlStatic ----

TEST_F(Controls, TextLabelCentredDrawsOneClippedLineWrappedDrawsSeveral)
{
    const std::wstring text =
        L"Native DWG support, fully compatible in command, menu, API and operating habits.";
    for (bool centred : {true, false}) {
        // The window itself has no text, so whatever is drawn must come from SetText.
        HWND window = Child(L"Static", L"", 0, 160, 90);
        CVorlStatic label;
        ASSERT_TRUE(label.SubclassWindow(window));
        label.SetText(text);
        label.SetTextSizeAndColor(20, RGB(0, 0, 0));
        label.SetCentered(centred);
        Surface canvas(400, 200, kWhite);
        label.Draw(canvas.dc(), RECT{0, 0, 160, 90});
        RECT ink = canvas.InkBox(kWhite);
        EXPECT_LE(ink.right, 160) << centred;
        EXPECT_LE(ink.bottom, 90) << centred;
        if (centred) {
            EXPECT_LE(ink.bottom - ink.top, 24) << "one line only";
            EXPECT_GT(ink.top, 20) << "centred vertically";
        } else {
            EXPECT_GT(ink.bottom - ink.top, 40) << "wrapped over several lines";
        }
        // The second round creates a control with the same default id, so this one is removed
        // first.
        DestroyWindow(window);
    }
}

TEST(TextLabelFont, OutOfRangeTypeKeepsTheFont)
{
    // No window is attached: the font description can be set and read on the object alone. A new
    // label is expected to start with the font of type 0.
    CVorlStatic label;
    LOGFONT font{};
    label.GetLogFont(font);
    LOGFONT regular{};
    ASSERT_TRUE(GetUiLogFont(0, regular));
    EXPECT_EQ(font.lfWeight, regular.lfWeight);
    EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(regular.lfFaceName));

    label.SetFontType(2);
    label.GetLogFont(font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // The values lie just past 9, which is accepted further down, just below zero, and far
    // outside. Each must leave the bold font of type 2 as it was.
    for (int bad : {10, -1, 99}) {
        label.SetFontType(bad);
        LOGFONT after{};
        label.GetLogFont(after);
        EXPECT_EQ(after.lfWeight, FW_BOLD) << bad;
        EXPECT_EQ(std::wstring(after.lfFaceName), std::wstring(font.lfFaceName)) << bad;
    }
    // A valid type still takes effect after the refused ones. Marlett is a symbol font, so its
    // character set has to be SYMBOL_CHARSET for the font mapper to choose it.
    label.SetFontType(9);
    label.GetLogFont(font);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Marlett");
    EXPECT_EQ(font.lfCharSet, SYMBOL_CHARSET);
}

// ---- CGradientProgressCtrl ----

class Gradient : public Controls {
protected:
    // Called first in each gradient test, since the width differs from test to test. The grey
    // background matches neither the white surface nor the gradient, so each pixel can be told
    // apart.
    void Make(int width)
    {
        HWND window = Child(PROGRESS_CLASSW, L"", 0, width, 20);
        ASSERT_TRUE(m_bar.SubclassWindow(window));
        g_parent.bar = &m_bar;
        m_bar.SetBackColor(RGB(200, 200, 200));
    }
    // A member of the fixture, so the object still exists when TearDown destroys the window it is
    // attached to.
    CGradientProgressCtrl m_bar;
};

TEST_F(Gradient, HalfWayCoversHalfTheBarAndItsRoundEnd)
{
    Make(300);
    m_bar.SetRange(0, 12);
    m_bar.SetPos(6);
    Surface canvas(300, 20, kWhite);
    RECT c{0, 0, 300, 20};
    // Half of the range is half of the width: 300 * 6 / 12 = 150. The round end comes on top and
    // is not part of this value.
    EXPECT_EQ(m_bar.BarWidth(c), 150);
    m_bar.Draw(canvas.dc(), c);
    // Along the middle row the gradient covers the 150 pixels of the bar and
    // its round end past them, up to the end's right edge at 155 (a round
    // region leaves out its last column); the rest shows the background.
    int covered = 0;
    while (covered < 300 && canvas.At(covered, 10) != RGB(200, 200, 200)) ++covered;
    EXPECT_GE(covered, 154);
    EXPECT_LE(covered, 155);
    for (int x = covered; x < 300; ++x) ASSERT_EQ(canvas.At(x, 10), RGB(200, 200, 200)) << x;
    // The end is round: its corners show the background.
    EXPECT_EQ(canvas.At(covered - 1, 0), RGB(200, 200, 200));
    // Column 140 lies left of the curve, so there the bar reaches up to the top row.
    EXPECT_NE(canvas.At(140, 0), RGB(200, 200, 200));
    // The left end is near the start colour (the first bands' round caps
    // overlap it).
    COLORREF left = canvas.At(0, 10);
    EXPECT_EQ(GetRValue(left), 22);
    EXPECT_EQ(GetBValue(left), 255);
    // Only green is given a tolerance, since it is the channel that climbs along the gradient;
    // column 0 may already be a few steps past 93.
    EXPECT_GE(GetGValue(left), 93);
    EXPECT_LE(GetGValue(left), 100);
    // Colours move from the start towards the end colour, left to right.
    EXPECT_LT(GetGValue(canvas.At(10, 10)), GetGValue(canvas.At(140, 10)));
}

TEST_F(Gradient, PositionAtTheEndsOfTheRange)
{
    Make(300);
    RECT c{0, 0, 300, 20};
    struct Case {
        int lower, upper, position;
        bool face;  // the flat face colour instead of a bar
    } cases[] = {
        {0, 12, 0, true},                       // at lower: no empty gradient, the face colour
        {2, 12, 2, true},  {0, 12, 13, true},   // past upper
        {0, 12, -1, true}, {0, 12, 12, false},  // at upper: the full width
    };
    for (const Case& k : cases) {
        m_bar.SetRange(k.lower, k.upper);
        m_bar.SetPos(k.position);
        // A new white surface for each case, so that pixels of the case before cannot make this
        // one pass.
        Surface canvas(300, 20, kWhite);
        m_bar.Draw(canvas.dc(), c);
        if (k.face) {
            // The box is empty only if no pixel differs from the face colour, so neither a sliver
            // of the bar nor its own grey background may appear.
            EXPECT_EQ(canvas.InkBox(GetSysColor(COLOR_3DFACE)).right, 0) << k.position;
        } else {
            EXPECT_EQ(m_bar.BarWidth(c), 300);
            EXPECT_NE(canvas.At(299, 10), RGB(200, 200, 200));
        }
    }
}

TEST_F(Gradient, EqualColoursDrawOnlyTheBackground)
{
    Make(100);
    m_bar.SetRange(0, 10);
    m_bar.SetPos(5);
    m_bar.SetStartColor(RGB(10, 20, 30));
    m_bar.SetEndColor(RGB(10, 20, 30));
    Surface canvas(100, 20, kWhite);
    m_bar.Draw(canvas.dc(), RECT{0, 0, 100, 20});
    // The position of 5 in 10 would normally give half a bar. With start and end colour equal, no
    // pixel may differ from the background.
    EXPECT_EQ(canvas.InkBox(RGB(200, 200, 200)).right, 0);
}

TEST_F(Gradient, SetPosTellsTheParentFirstAndStepItDoesNot)
{
    Make(200);
    m_bar.SetRange(0, 10);
    EXPECT_EQ(g_parent.notified, 0) << "SetRange tells nobody";
    m_bar.SetPos(4);
    EXPECT_EQ(g_parent.notified, 1);
    EXPECT_EQ(g_parent.storedPos, 4) << "the bar holds the new position when the parent hears";
    EXPECT_EQ(g_parent.nativePos, 0) << "the native bar moves only afterwards";
    // Once SetPos has returned, the native control has caught up: the bar stores the position,
    // tells the parent and then moves the native bar.
    EXPECT_EQ(SendMessageW(m_bar.m_hWnd, PBM_GETPOS, 0, 0), 4);

    m_bar.SetPos(4);
    EXPECT_EQ(g_parent.notified, 2) << "an unchanged position is still told";

    m_bar.SetStep(3);
    // From 4 a step of 3 leads to 7, which is still inside 0 to 10, so wrapping round at the upper
    // end plays no part.
    m_bar.StepIt();
    EXPECT_EQ(g_parent.notified, 2);
    EXPECT_EQ(m_bar.GetPos(), 7);
    EXPECT_EQ(SendMessageW(m_bar.m_hWnd, PBM_GETPOS, 0, 0), 7);
}

TEST_F(Gradient, NoHitFlagLetsTheMousePass)
{
    Make(200);
    RECT r;
    GetWindowRect(m_bar.m_hWnd, &r);
    // WM_NCHITTEST carries screen coordinates, which is why the point is derived from the window
    // rectangle and not from the client area.
    LPARAM inside = MAKELPARAM(r.left + 5, r.top + 5);
    LRESULT normal = SendMessageW(m_bar.m_hWnd, WM_NCHITTEST, 0, inside);
    EXPECT_NE(normal, HTNOWHERE);
    m_bar.m_nNoHit = 1;
    EXPECT_EQ(SendMessageW(m_bar.m_hWnd, WM_NCHITTEST, 0, inside), HTNOWHERE);
    m_bar.m_nNoHit = 0;
    // Clearing the flag must bring back the same answer as before, which shows that the flag is
    // read again for each message.
    EXPECT_EQ(SendMessageW(m_bar.m_hWnd, WM_NCHITTEST, 0, inside), normal);
}

// ---- CHyperLink ----

TEST(HyperLinkCommand, PlaceholderCutAndTargetAppended)
{
    const std::wstring target = L"http://127.0.0.1/docs/index.htm";
    struct Case {
        // The template is cut where the placeholder starts, and what follows it, such as -new, is
        // lost. Then a space and the target are added. The space that stood before the placeholder
        // stays, hence two spaces in the expected text.
        const wchar_t* commandTemplate;
        std::wstring expected;
    } cases[] = {
        // the quoted placeholder is cut at its opening quote: the target goes unquoted
        {L"\"C:\\Browser\\browse.exe\" -nohome \"%1\"", L"\"C:\\Browser\\browse.exe\" -nohome  " + target},
        {L"\"C:\\Browser\\browse.exe\" \"%1\" -new", L"\"C:\\Browser\\browse.exe\"  " + target},
        {L"C:\\Browser\\browse.exe %1", L"C:\\Browser\\browse.exe  " + target},
        // without a placeholder the whole template stays
        {L"C:\\Browser\\browse.exe -url", L"C:\\Browser\\browse.exe -url " + target},
        {L"", L" " + target},
    };
    for (const Case& c : cases) {
        std::wstring out;
        ASSERT_TRUE(CHyperLink::BuildFallbackCommand(c.commandTemplate, target, out)) << c.commandTemplate;
        EXPECT_EQ(out, c.expected);
    }
}

TEST(HyperLinkCommand, OverlongCommandIsRefusedNotCut)
{
    // The command buffer holds 520 characters with the terminator.
    std::wstring commandTemplate = L"C:\\b.exe %1";  // "C:\b.exe " + " " + target
    // The prefix takes 10 characters: 9 for the path with its space and 1 for the space added. A
    // target of 509 makes 519, which with the terminator just fills the buffer; 510 is one too
    // many.
    std::wstring fits(519 - 10, L'x'), tooLong(520 - 10, L'x');
    std::wstring out = L"untouched";
    ASSERT_TRUE(CHyperLink::BuildFallbackCommand(commandTemplate, fits, out));
    EXPECT_EQ(out.size(), 519u);
    out = L"untouched";
    EXPECT_FALSE(CHyperLink::BuildFallbackCommand(commandTemplate, tooLong, out));
    EXPECT_EQ(out, L"untouched");
    // Each part alone would fit, but 400 + 1 + 300 = 701 characters do not.
    EXPECT_FALSE(CHyperLink::BuildFallbackCommand(std::wstring(400, L'a'), std::wstring(300, L'b'), out));
}

TEST(HyperLinkErrors, TextForEveryCode)
{
    const std::wstring lead = L"Unable to open hyperlink:\n\n";
    struct Case {
        int code;
        const wchar_t* text;
    } cases[] = {
        {0, L"The operating system is out\nof memory or resources."},
        {2, L"The specified file was not found."},
        {3, L"The specified path was not found."},
        {5, L"The operating system denied\naccess to the specified file."},
        {8, L"There was not enough memory to complete the operation."},
        {11, L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, L"A sharing violation occurred. "},
        {27, L"The filename association is\nincomplete or invalid."},
        {28, L"The DDE transaction could not\nbe completed because the request timed out."},
        {29, L"The DDE transaction failed."},
        {30,
         L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
         L"processed."},
        {31, L"There is no application associated\nwith the given filename extension."},
        {32, L"The specified dynamic-link library was not found."},
        {4, L"Unknown Error (4) occurred."},
        {-7, L"Unknown Error (-7) occurred."},
    };
    // The function itself puts the lead before each text. A code without a text of its own, such
    // as 4 or -7, appears as a number in the general message.
    for (const Case& c : cases) EXPECT_EQ(CHyperLink::OpenErrorText(c.code), lead + c.text) << c.code;
}

TEST_F(Controls, LinkTextAndTargetStandInForEachOther)
{
    // Empty text shows the target.
    HWND empty = Child(L"Static", L"", 0, 300, 20, 101);
    CHyperLink withTarget;
    // The target has to be set before subclassing, because that is the moment when an empty window
    // text is replaced by it.
    withTarget.SetTarget(L"http://127.0.0.1/requirements.htm");
    ASSERT_TRUE(withTarget.SubclassWindow(empty));
    wchar_t text[128] = {};
    GetWindowTextW(empty, text, 128);
    EXPECT_STREQ(text, L"http://127.0.0.1/requirements.htm");
    EXPECT_TRUE(GetWindowLongPtrW(empty, GWL_STYLE) & SS_NOTIFY);

    // Empty target opens the text.
    HWND named = Child(L"Static", L"Readme.txt", 0, 300, 20, 102);
    // The font is set before subclassing, since the link then derives its underlined font from it
    // and fits the window to the text.
    SendMessageW(named, WM_SETFONT, reinterpret_cast<WPARAM>(g_parent.font), FALSE);
    CHyperLink withText;
    ASSERT_TRUE(withText.SubclassWindow(named));
    EXPECT_EQ(withText.GetTarget(), L"Readme.txt");

    // The window is fitted to its text in the underlined font.
    LOGFONTW logFont{};
    GetObjectW(g_parent.font, sizeof logFont, &logFont);
    logFont.lfUnderline = TRUE;
    classlib::CFontHandle underlined(CreateFontIndirectW(&logFont));
    RECT r;
    GetWindowRect(named, &r);
    // The control was made 300 pixels wide, so this width can only come from the fitting.
    EXPECT_EQ(r.right - r.left, TextWidth(underlined, L"Readme.txt"));
}

TEST_F(Controls, LinkColourFollowsHoverAndVisit)
{
    HWND window = Child(L"Static", L"Vorlane on the web", 0, 200, 20);
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(window));
    // Plays the parent's part: the colour request is reflected to the link, which sets the text
    // colour in the given context, and that colour is read back. The hollow brush leaves the
    // background alone.
    auto colour = [&] {
        classlib::CClientDC dc(window);
        LRESULT brush = 0;
        EXPECT_TRUE(classlib::CWnd::ReflectChildNotify(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(HDC(dc)),
                                                       reinterpret_cast<LPARAM>(window), &brush));
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
        return GetTextColor(dc);
    };
    EXPECT_EQ(colour(), RGB(0, 0, 238));
    link.MarkVisited(true);
    EXPECT_EQ(colour(), RGB(85, 26, 139));

    // The message is sent directly, so the hover state starts without the real pointer being
    // moved. The hover colour must win over the visited one.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(link.IsOver());
    EXPECT_EQ(colour(), RGB(255, 0, 0));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_TRUE(font.lfUnderline) << "hovered with the default mode: underlined";

    // The leave timer finds the pointer gone: plain font, colour back.
    RECT r;
    GetWindowRect(window, &r);
    // The leave check looks at the real pointer, so that has to be well away from the link before
    // the timer message arrives.
    ASSERT_TRUE(SetCursorPos(r.right + 200, r.bottom + 200));
    // The tick is posted by hand instead of waiting for the interval. The loop below takes only
    // timer messages of this window.
    PostMessageW(window, WM_TIMER, 100, 0);
    MSG msg;
    while (PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_FALSE(link.IsOver());
    EXPECT_EQ(colour(), RGB(85, 26, 139));
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_FALSE(font.lfUnderline);

    link.SetLinkColors(RGB(1, 2, 3), RGB(4, 5, 6));
    // Only the two link colours are passed in, yet the hover colour changes from red to the
    // system's highlight colour as well.
    EXPECT_EQ(link.GetHoverColor(), GetSysColor(COLOR_HIGHLIGHT));
    link.DestroyWindow();
}

}  // namespace
