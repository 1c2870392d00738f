// Tests of the wizard's pages opened for real from the resource library under
// Wine and Xvfb, for what the end-to-end runs cannot see from outside the
// setup program: a font's weight, the picture a page stands on, the licence
// text's default colour, and whether each text fits the control that draws it.
#include "engine/engine.h"
#include "engine/texts.h"
#include "res/resource_ids.h"
#include "ui/controls/shade_button.h"
#include "ui/pages/copy_progress_page.h"
#include "ui/pages/finish_page.h"
#include "ui/pages/license_page.h"
#include "ui/pages/maintenance_page.h"
#include "ui/pages/options_page.h"
#include "ui/pages/privacy_dialog.h"
#include "ui/pages/welcome_page.h"
#include "ui/skin.h"
#include "ui/spare_pages.h"

#include <objidl.h>
#include <gdiplus.h>
#include <richedit.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/modal_work.h"
#include "tests/test_files.h"
#include "tests/test_surface.h"

namespace {

// Loads what the pages need once per test suite: the resource library, GDI+ and the rich edit
// control. The fixtures derived from this one are suites of their own, so for them the loading and
// unloading runs again.
class Pages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = LoadResourceLibrary();
        // Must come before a page is opened, because the dialogs are looked up in the module set
        // here.
        classlib::AfxSetResourceHandle(s_module);
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr);
        // Loading the library registers the rich edit window class; a dialog template that
        // contains such a control cannot be created without it. The handle is not kept, so the
        // library stays loaded until the process ends.
        LoadLibraryExW(L"riched20.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    static void TearDownTestSuite()
    {
        Gdiplus::GdiplusShutdown(s_gdiplus);
        // The handle is cleared before the library is freed, so that it does not refer to an
        // unloaded module.
        classlib::AfxSetResourceHandle(nullptr);
        if (s_module) FreeLibrary(s_module);
    }
    // The load is checked here for each test, so that a missing library gives a clear failure in
    // place of a dialog that does not open.
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "Tamberlin.dll beside the test program"; }
    // Runs also after a test that stopped at an ASSERT, so steps it left behind do not reach the
    // dialog of the next test.
    void TearDown() override { modal_work::Clear(); }
    static HMODULE s_module;
    static ULONG_PTR s_gdiplus;
};
HMODULE Pages::s_module = nullptr;
ULONG_PTR Pages::s_gdiplus = 0;

// Copies the font's description out of the handle, so it can still be compared after the dialog
// and its fonts are gone. If a control reports no font, the result stays all zero.
LOGFONTW FontOf(HWND control)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

TEST_F(Pages, PrivacyHeadingsAreSemiBoldInTheMenuFaceAtTwoThirdsOfTheirHeight)
{
    CPrivacySetDlg dialog(nullptr);
    LOGFONTW email{}, later{};
    int emailHeight = 0;
    // DoModal blocks until the dialog ends, so the looking is queued beforehand and runs inside
    // the dialog's own message loop. The last step must end the dialog, or DoModal would not
    // return.
    modal_work::Start({
        [&] {
            email = FontOf(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_EMAIL_LABEL));
            later = FontOf(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_LATER));
            RECT r{};
            GetClientRect(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_EMAIL_LABEL), &r);
            // A client rectangle starts at 0, so its bottom is the height.
            emailHeight = r.bottom;
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    NONCLIENTMETRICSW metrics{};
    // The call fails if the size is not filled in first.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    for (const LOGFONTW* font : {&email, &later}) {
        EXPECT_EQ(font->lfWeight, 600);
        // Integer arithmetic: a label 31 pixels high gives 62 / 3 = 20. The value is positive,
        // which to GDI means the height of the whole cell and not of the characters.
        EXPECT_EQ(font->lfHeight, 2 * emailHeight / 3);
        // The upper four bits hold the font family and the lower ones the pitch, which is not
        // compared.
        EXPECT_EQ(font->lfPitchAndFamily & 0xF0, FF_SWISS);
        EXPECT_STREQ(font->lfFaceName, metrics.lfMenuFont.lfFaceName);
    }
}

TEST_F(Pages, PrivacyDialogTakesThePlaceItIsGiven)
{
    const RECT place{37, 29, 37 + 700, 29 + 520};
    CPrivacySetDlg dialog(nullptr);
    // Given before DoModal, as the window is created and placed in there.
    dialog.SetPlacement(place);
    RECT window{};
    modal_work::Start({
        [&] {
            // The rectangle is read while the dialog is open; once DoModal has returned there is
            // no window left to ask.
            GetWindowRect(dialog.m_hWnd, &window);
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    EXPECT_TRUE(EqualRect(&window, &place))
        << window.left << "," << window.top << "," << window.right << "," << window.bottom;
}

// The dialog is the only place the answer is given: the close command,
// from the keyboard or the window's menu, leaves it open, and OK still
// stores the answer afterwards.
TEST_F(Pages, PrivacyDialogStaysOpenOnTheCloseCommandUntilOkStoresTheAnswer)
{
    // A company name of the test's own keeps its registry key apart from that of an installed
    // program, and lets the whole branch be deleted afterwards.
    const wchar_t* const kCompany = L"PrivacyCloseTest";
    const struct {
        const char* name;
        std::function<void(HWND)> close;
    } cases[] = {
        {"Alt+F4 in the e-mail field",
         [](HWND dialog) {
             // Bit 29 says that Alt is held down and the low word is the repeat count of 1. The
             // key goes to the edit field, as it would with the focus there, so it has to find its
             // way from a child control to the dialog.
             PostMessageW(GetDlgItem(dialog, IDC_EMAIL), WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29 | 1);
         }},
        {"close from the window menu", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        // Removes what an aborted run may have left, so that the value found at the end was
        // written by this round.
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kCompany).c_str());
        CPrivacySetDlg dialog(nullptr);
        // The language is given with an underscore, but the key read below has a hyphen: zh_cn
        // becomes zh-cn.
        dialog.SetKeyParts(L"zh_cn", L"R25", L"Vorlane", kCompany);
        bool openAfterClose = false;
        modal_work::Start({
            [&] { c.close(dialog.m_hWnd); },
            // A step runs once the messages posted before it are handled.
            [&] {
                // Had the close command ended the dialog, the window would be gone or hidden at
                // this point and DoModal would not return IDOK.
                openAfterClose = IsWindowVisible(dialog.m_hWnd) != FALSE;
                SendDlgItemMessageW(dialog.m_hWnd, IDC_PROGRAMME_OTHER, BM_CLICK, 0, 0);
                SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            },
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << c.name;
        EXPECT_TRUE(openAfterClose) << c.name;
        // 99 is no answer the dialog stores, so a value that was not read cannot pass as one. The
        // size is set anew in each round because RegGetValueW writes to it.
        DWORD choice = 99, size = sizeof choice;
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                               (std::wstring(L"Software\\") + kCompany + L"\\Vorlane\\R25\\zh-cn").c_str(),
                               L"UserExperiencePattern", RRF_RT_REG_DWORD, nullptr, &choice, &size),
                  ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(choice, 2u) << c.name;
        // The next round starts its own steps, so the finished ones are cleared here and not only
        // in TearDown.
        modal_work::Clear();
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kCompany).c_str());
}

TEST_F(Pages, CopyPageOfAnUninstallStandsOnItsOwnStretchedBitmapWithoutSlides)
{
    // In an uninstall the worker only ends the run, and the page with it.
    SetupState.mode = MODE_UNINSTALL;
    CVorlCopyFilesDlg page(nullptr);
    // No steps are queued for this page: the worker ends the run by itself, and the result 1 comes
    // from there.
    EXPECT_EQ(page.DoModal(), 1);
    // The state is shared by all tests in the process, so the mode is put back at once. The page's
    // members can still be read below, although its window is gone.
    SetupState.mode = MODE_INSTALL;
    EXPECT_EQ(page.m_nBitmapId, IDB_PAGE_BACKGROUND);
    EXPECT_EQ(page.m_nDrawMode, BITMAP_STRETCH);
    EXPECT_TRUE(page.m_bitmap.HasPixels());
}

TEST_F(Pages, LicenceTextArrivesWholeAndWithoutAColourOfItsOwnIsBlackWhateverTheSystemColour)
{
    // A document of many reads: the rich edit asks for it a few kilobytes at a time.
    std::string words;
    // Each word is 7 bytes long, so the document holds 14000 bytes of text. The numbers 10000 to
    // 11999 all differ, so a block that is lost, repeated or out of order changes the text.
    for (int i = 0; i < 2000; ++i) words += "w" + std::to_string(10000 + i) + " ";
    struct Case {
        std::string document;
        std::wstring text;
    };
    const Case cases[] = {
        {"{\\rtf1 Licence}", L"Licence"},
        {"{\\rtf1 " + words + "end}", std::wstring(words.begin(), words.end()) + L"end"},
        {"", L""},
    };
    for (const Case& c : cases) {
        // Only the start of the document is shown in a failure, as the long one would swamp the
        // log.
        SCOPED_TRACE(c.document.substr(0, 20));
        // The page reads the licence beside the program.
        std::wstring path = ModuleFolder() + L"\\License.rtf";
        // The stream is a temporary and closes its file at the end of the statement, so the whole
        // document is on disk before the page opens it.
        std::ofstream(path.c_str(), std::ios::binary) << c.document;
        CVorlLicenseDlg page(nullptr);
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        std::wstring text;
        modal_work::Start({
            [&] {
                // Asks for the control's default format, which applies to text that brings no
                // colour of its own.
                SendDlgItemMessageW(page.m_hWnd, IDC_LICENSE_TEXT, EM_GETCHARFORMAT, SCF_DEFAULT,
                                    reinterpret_cast<LPARAM>(&format));
                text = page.ItemText(IDC_LICENSE_TEXT);
                page.EndDialog(IDCANCEL);
            },
        });
        page.DoModal();
        modal_work::Clear();
        DeleteFileW(path.c_str());
        EXPECT_EQ(text, c.text);
        // The mask tells which members are valid. With the automatic colour effect set, the
        // control would use the system's text colour and ignore crTextColor, so both are checked
        // before the colour itself.
        EXPECT_TRUE(format.dwMask & CFM_COLOR);
        EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
        EXPECT_EQ(format.crTextColor, RGB(0, 0, 0));
    }
}

TEST_F(Pages, MaintenancePageWithoutAParentReportsTheLastPickOrUninstall)
{
    CVRUninstallWelcomeDialog page;
    // Starts as something other than null, so that the null expected below proves the step has run
    // and found no owner.
    HWND owner = reinterpret_cast<HWND>(1);
    int before = -1, afterRepair = -1, afterModify = -1;
    modal_work::Start({
        [&] {
            owner = GetWindow(page.m_hWnd, GW_OWNER);
            // The choice is read after each click, inside the open dialog, to show that it follows
            // the buttons immediately and not only when the page is closed.
            before = page.GetChoice();
            SendDlgItemMessageW(page.m_hWnd, IDC_REPAIR, BM_CLICK, 0, 0);
            afterRepair = page.GetChoice();
            SendDlgItemMessageW(page.m_hWnd, IDC_MODIFY, BM_CLICK, 0, 0);
            afterModify = page.GetChoice();
            page.EndDialog(IDCANCEL);
        },
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(before, 2) << "nothing picked: uninstall";
    EXPECT_EQ(afterRepair, 1);
    EXPECT_EQ(afterModify, 0);
    EXPECT_EQ(page.GetChoice(), 0) << "the last pick, although the page was cancelled";
    // A new page starts at 2 again: the pick belongs to the page object and is not kept anywhere
    // shared.
    EXPECT_EQ(CVRUninstallWelcomeDialog(nullptr).GetChoice(), 2);
}

// The options page over an install folder that holds one interface module.
class OptionsPage : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        // The tests change the shared setup state freely. The copy is taken before the first
        // change and put back in TearDown.
        m_saved = SetupState;
        m_folder = TempFolder(L"options-page");
        // A single file from the list is enough for the page to treat the interface modules as
        // present.
        WriteText(m_folder + L"\\" + kInterfaceModuleFiles[3], "module");
        SetupState.targetDir = m_folder;
        SetupState.mode = MODE_MODIFY;
    }
    void TearDown() override
    {
        // The state is put back through its two base parts, one after the other.
        static_cast<SetupSettings&>(SetupState) = m_saved;
        static_cast<SetupRunState&>(SetupState) = m_saved;
        RemoveTree(m_folder);
        Pages::TearDown();
    }
    // Sets the four fields the page's list depends on and leaves the rest of the package at its
    // defaults.
    static SetupPackage Package(const wchar_t* name, int check, int showFlag, bool show)
    {
        SetupPackage package;
        package.name = name;
        package.check = check;
        package.showFlag = showFlag;
        package.show = show;
        return package;
    }
    decltype(SetupState) m_saved;
    std::wstring m_folder;
};

TEST_F(OptionsPage, InterfacePackageFollowsItsModulesOnlyWhereThePageListsIt)
{
    // The first and third package are listed, the second is not. The third starts with its choice
    // set, so the round without modules has to clear it and not merely leave it alone.
    SetupState.packages = {Package(L"listed", 0, 4, true), Package(L"not listed", 0, 4, false),
                           Package(L"listed, set", 1, 4, true)};
    for (bool modules : {true, false}) {
        if (modules) WriteText(m_folder + L"\\" + kInterfaceModuleFiles[3], "module");
        // Only the package that is not listed is reset. The other two enter the second round with
        // the 1 they got in the first, so the page must actively take it back when the module file
        // is missing.
        SetupState.packages[1].check = 0;
        CVorlFeatureDlg page(nullptr);
        bool boxes[3] = {};
        modal_work::Start({
            [&] {
                for (int i : {0, 2}) {
                    // The check state lives in the control's C++ object, so the window handle is
                    // first turned into that object. If there is none of this type, the box counts
                    // as unchecked. The ids run on from IDC_PACKAGE_CHECK by package index.
                    auto* box = dynamic_cast<CVorlShadeButtonST*>(
                        classlib::CWnd::FromHandlePermanent(GetDlgItem(page.m_hWnd, IDC_PACKAGE_CHECK + i)));
                    boxes[i] = box && box->GetCheck();
                }
                page.EndDialog(IDCANCEL);
            },
        });
        page.DoModal();
        EXPECT_EQ(SetupState.packages[0].check, modules ? 1 : 0);
        EXPECT_EQ(boxes[0], modules);
        EXPECT_EQ(SetupState.packages[2].check, modules ? 1 : 0) << "whatever Setup.ini said";
        EXPECT_EQ(boxes[2], modules);
        EXPECT_EQ(SetupState.packages[1].check, 0) << "a package the page does not list keeps its choice";
        // The round with modules leaves the folder without them, which is what the next round
        // needs.
        DeleteFileW((m_folder + L"\\" + kInterfaceModuleFiles[3]).c_str());
    }
}

TEST_F(OptionsPage, PathGoesBackToTheStateAndTheInstalledCountIsRead)
{
    SetupState.packages = {Package(L"one", 0, 1, true)};
    CVorlFeatureDlg page(nullptr);
    std::wstring stored;
    modal_work::Start({
        [&] {
            // The state is changed behind the open page, so the path found afterwards can only
            // have been written back from the page.
            SetupState.targetDir = L"C:\\elsewhere";
            page.StorePathInState();
            stored = SetupState.targetDir;
            page.EndDialog(IDCANCEL);
        },
    });
    page.DoModal();
    EXPECT_EQ(stored, m_folder) << "the folder the page shows";

    // The installed list is read from Setup.ini in the target folder, so the folder is set
    // explicitly and does not hang on the step above.
    SetupState.targetDir = m_folder;
    std::wstring ini = m_folder + L"\\Setup.ini";
    // Three packages are counted and sub3 is the last, so its check decides; that sub2 has no
    // section does not matter.
    WriteText(ini, "[packnum]\r\ncount=3\r\n[sub1]\r\ncheck=1\r\n[sub3]\r\ncheck=1\r\n");
    EXPECT_TRUE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 3);
    // The first package is checked but the last one, sub2, is not, and the answer is false.
    WriteText(ini, "[packnum]\r\ncount=2\r\n[sub1]\r\ncheck=1\r\n[sub2]\r\ncheck=0\r\n");
    EXPECT_FALSE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 2);
    DeleteFileW(ini.c_str());
    // Without the file the answer is false and the count falls to 0, instead of keeping the 2 read
    // before.
    EXPECT_FALSE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 0);
}

// What the dialog's window shows of its client area.
std::unique_ptr<Surface> ClientPixels(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    // Filled with an unusual near-black first, so that pixels the copy did not reach would stand
    // out.
    auto surface = std::make_unique<Surface>(client.right, client.bottom, RGB(1, 2, 3));
    // Copies what is on the window itself, so the window must be shown and fully painted
    // beforehand. The temporary context lasts until the call has returned.
    BitBlt(surface->dc(), 0, 0, client.right, client.bottom, classlib::CClientDC(hwnd), 0, 0, SRCCOPY);
    return surface;
}

TEST_F(Pages, PrivacyRadioButtonsStandOnThePictureUnderThem)
{
    CPrivacySetDlg dialog(nullptr);
    std::unique_ptr<Surface> picture;
    struct Slice {
        // In the dialog's client coordinates, the same ones that the picture is addressed by.
        RECT place;
        std::unique_ptr<Surface> background;
    };
    std::vector<Slice> slices;
    modal_work::Start({
        [&] {
            HWND join = GetDlgItem(dialog.m_hWnd, IDC_PROGRAMME_JOIN);
            // One radio button over the picture's coloured top edge, where
            // every row has a colour of its own.
            SetWindowPos(join, nullptr, 1, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            // The buttons are hidden for the snapshot, so that it holds the bare picture in the
            // places they cover.
            for (int id : {IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PRIVACY_DECLINE})
                ShowWindow(GetDlgItem(dialog.m_hWnd, id), SW_HIDE);
            // Paints at once. Merely invalidating would leave the painting to a later message, and
            // the snapshot would still contain the buttons.
            RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            picture = ClientPixels(dialog.m_hWnd);
            for (int id : {IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PRIVACY_DECLINE}) {
                HWND radio = GetDlgItem(dialog.m_hWnd, id);
                RECT r;
                GetWindowRect(radio, &r);
                // Turns screen coordinates into the dialog's client coordinates; a RECT is passed
                // as its two corner points.
                MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
                auto background = std::make_unique<Surface>(r.right - r.left, r.bottom - r.top, RGB(1, 2, 3));
                // Radio buttons ask their parent for their background with this message. Sent by
                // hand with a surface of the test's own, it shows exactly what the dialog puts
                // under each button.
                SendMessageW(dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(background->dc()),
                             reinterpret_cast<LPARAM>(radio));
                slices.push_back({r, std::move(background)});
            }
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    // The pointer is used below, so the test stops here if the step did not run.
    ASSERT_TRUE(picture);
    ASSERT_EQ(slices.size(), 3u);
    for (const Slice& slice : slices) {
        int width = slice.place.right - slice.place.left, height = slice.place.bottom - slice.place.top;
        // Differences are counted first, so a wrong slice gives one failure and not one for each
        // pixel. Pixel x, y of the slice belongs at left + x, top + y of the picture.
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing +=
                    slice.background->At(x, y) != picture->At(slice.place.left + x, slice.place.top + y);
        EXPECT_EQ(differing, 0) << "radio at " << slice.place.left << "," << slice.place.top;
    }
    // The top edge is no single colour: a slice from the wrong place would show.
    EXPECT_NE(picture->At(5, 1), picture->At(5, 20));
}

// ---- every text against the control that draws it ----

// Pictures that say what their button does without a word: the browse
// button's folder.
const std::set<int> kPicturesThatSpeak = {IDP_BROWSE};

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// Why the text does not fit the box in that font, or nothing. One line:
// its width and the font's height; wrapped: the height of the lines that
// DrawText breaks it into, and no word wider than the box.
std::wstring Cut(HFONT font, const std::wstring& text, const RECT& box, bool wrap, int below = 0)
{
    classlib::CScreenDC screen;
    classlib::CMemoryDC dc(screen);
    // A control that reports no font draws in the system font, so the measuring falls back to that
    // one.
    classlib::CSelectObject withFont(dc, font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int width = box.right - box.left, height = box.bottom - box.top;
    // Stays empty as long as the text fits; the size of the box is added at the end only when
    // there is something to report.
    std::wostringstream why;
    if (wrap) {
        RECT needed{0, 0, width, 0};
        // With DT_CALCRECT nothing is drawn. The bottom grows with the number of lines, and the
        // right edge moves out when a single word is wider than the box, so testing both finds
        // either kind of cut.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
        if (needed.right > width || needed.bottom > height)
            why << L"needs " << needed.right << L"x" << needed.bottom << L" wrapped";
    } else {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // The extra rows are for something under the text, such as an underline: a font 16 rows
        // high with one extra row needs 17.
        if (size.cx > width || tm.tmHeight + below > height)
            why << L"needs " << size.cx << L"x" << tm.tmHeight + below << L" on one line";
    }
    if (why.str().empty()) return {};
    why << L" in " << width << L"x" << height;
    return why.str();
}

HFONT ControlFont(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

std::wstring WindowText(HWND control)
{
    wchar_t text[1024] = {};
    GetWindowTextW(control, text, 1024);
    return text;
}

RECT ClientRect(HWND control)
{
    RECT r{};
    GetClientRect(control, &r);
    return r;
}

// The font a text label draws with: its LOGFONT at its own size.
classlib::CFontHandle StaticFont(const CVorlStatic& label)
{
    LOGFONT font;
    label.GetLogFont(font);
    // The description's own height is replaced by the label's size, scaled for the display, so the
    // test measures with the size that appears on screen.
    font.lfHeight = ScaleByDpi(label.GetFontSize());
    return classlib::CFontHandle(CreateFontIndirectW(&font));
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    // Returning TRUE keeps the enumeration going to the last child.
    return TRUE;
}

// Every complaint about the page's shown controls: a text cut by its
// control, a push button without a word on it.
std::vector<std::wstring> TextComplaints(HWND page)
{
    // The handles are collected first and looked at afterwards, so the enumeration is over before
    // a control is asked to draw.
    std::vector<HWND> children;
    EnumChildWindows(page, &CollectChild, reinterpret_cast<LPARAM>(&children));
    std::vector<std::wstring> complaints;
    // An empty reason means that the text fits, so the result of Cut can be handed over as it is.
    auto complain = [&](HWND control, const std::wstring& text, const std::wstring& why) {
        if (!why.empty())
            complaints.push_back(L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" " + Quoted(text) +
                                 L": " + why);
    };
    for (HWND control : children) {
        // False also for a control whose own style says visible but whose parent is hidden.
        if (!IsWindowVisible(control)) continue;
        wchar_t kind[64] = {};
        GetClassNameW(control, kind, 64);
        LONG style = GetWindowLongW(control, GWL_STYLE);
        // Null for a control without an object attached. Each cast below then fails, and the
        // window class name decides instead.
        classlib::CWnd* object = classlib::CWnd::FromHandlePermanent(control);
        // The first cast that succeeds decides, so a class has to be tried before any base of it
        // that is also in this chain.
        if (auto* label = dynamic_cast<CLabelBase*>(object)) {
            std::wstring text = WindowText(control);
            if (text.empty()) continue;
            classlib::CScreenDC screen;
            classlib::CMemoryDC dc(screen);
            // Draws for the sake of the layout it returns. No bitmap was selected into the memory
            // context, so nothing appears on the page.
            LabelLayout layout = label->Draw(dc, ClientRect(control));
            // Null for a label that is not a CLabelEx, such as a path label; that is used twice
            // below to tell the two apart.
            auto* wrapping = dynamic_cast<CLabelEx*>(label);
            if (wrapping && wrapping->GetWordWrap()) {
                complain(control, text, Cut(ControlFont(control), text, layout.content, true));
            } else {
                // One line from the text's own start; a path label cuts its
                // text to the characters that fit on purpose, but not its height.
                RECT from = layout.content;
                from.left = layout.textX;
                // Practically unlimited width, so that only the height can fail. Half of INT_MAX
                // leaves room for the subtraction of left, which could otherwise overflow.
                if (!wrapping) from.right = INT_MAX / 2;
                complain(control, text,
                         Cut(ControlFont(control), text, from, false, label->HasUnderline() ? 1 : 0));
            }
        } else if (auto* vorl = dynamic_cast<CVorlStatic*>(object)) {
            if (vorl->GetText().empty()) continue;
            // A centred text label draws a single line and any other wraps, so the flag is passed
            // on inverted.
            complain(control, vorl->GetText(),
                     Cut(StaticFont(*vorl), vorl->GetText(), ClientRect(control), !vorl->IsCentered()));
        } else if (auto* box = dynamic_cast<CVorlShadeButtonST*>(object)) {
            // A box without a word of its own has its label beside it.
            std::wstring text = WindowText(control);
            if (!text.empty())
                complain(control, text,
                         Cut(ControlFont(control), text, box->TextRect(ClientRect(control)), false));
        } else if (auto* choice = dynamic_cast<SelectBitmapButton*>(object)) {
            if (choice->GetFirstText().empty() && choice->GetSecondText().empty())
                complain(control, L"", L"a choice without a word");
            LOGFONT lf = choice->CaptionLogFont(choice->GetTextFontSize());
            classlib::CFontHandle font(CreateFontIndirectW(&lf));
            // The button's two texts are each measured against the window that is their anchor. A
            // text that is empty or has no anchor is passed over.
            for (const auto& [text, anchor] :
                 {std::pair{choice->GetFirstText(), choice->GetFirstAnchor()},
                  std::pair{choice->GetSecondText(), choice->GetSecondAnchor()}}) {
                if (text.empty() || !anchor) continue;
                RECT r{};
                // Screen coordinates will do here, because Cut uses only the width and height of
                // the box.
                GetWindowRect(anchor, &r);
                complain(control, text, Cut(font, text, r, false));
            }
        } else if (auto* tile = dynamic_cast<CFinishPngButton*>(object)) {
            if (!tile->m_bShowSecond || tile->m_strSecond.empty()) {
                complain(control, L"", L"a tile without its name");
                continue;
            }
            classlib::CFontHandle font(CreateFontIndirectW(&tile->m_lfSecond));
            complain(control, tile->m_strSecond, Cut(font, tile->m_strSecond, tile->m_rcSecond, false));
        } else if (auto* picture = dynamic_cast<CPngButton*>(object)) {
            // The first picture's id identifies the button when it is looked up among those that
            // need no caption.
            if (picture->GetCaption().empty() && !kPicturesThatSpeak.count(picture->m_nPngIds[0]))
                complain(control, L"", L"a picture button without a word");
        } else if (auto* button = dynamic_cast<CSoftBitmapButton*>(object)) {
            if (button->GetCaption().empty()) complain(control, L"", L"a picture button without a word");
        } else if (_wcsicmp(kind, L"Button") == 0) {
            // The button types are numbers in the low bits and not separate flags, so they are
            // masked out and compared whole. Check boxes, radio buttons and group boxes are not
            // held to having a word.
            LONG type = style & BS_TYPEMASK;
            bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
            if (push && WindowText(control).empty()) complain(control, L"", L"a button without a word");
        } else if (_wcsicmp(kind, L"Static") == 0) {
            LONG type = style & SS_TYPEMASK;
            std::wstring text = WindowText(control);
            // Static controls of these three types break their text into lines; the two named
            // below draw it on one line.
            bool wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
            // Pictures, frames and rectangles draw no text.
            if (text.empty() || !(wrap || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)) continue;
            complain(control, text, Cut(ControlFont(control), text, ClientRect(control), wrap));
        }
    }
    return complaints;
}

class PageTexts : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        // Saved before the first change, since the pages read their texts and rows from this
        // shared state.
        m_saved = SetupState;
        SetupState.productName = L"Vorlane 2025";
        SetupState.targetDir = L"C:\\Program Files (x86)\\Pellwick\\Vorlane 2025";
        // Rows as a distribution lists them: a name and a line about it.
        SetupState.packages.clear();
        // The second package has no description, so a row with a name alone is covered too.
        for (const auto& [name, description] :
             {std::pair{L"IFC Beta", L"IFC import and export of building models"}, std::pair{L"Gantry", L""},
              std::pair{L"Extras", L"Sample drawings and templates"}}) {
            SetupPackage package;
            package.name = name;
            package.description = description;
            package.show = true;
            package.showFlag = 1;
            SetupState.packages.push_back(package);
        }
        // The pages also use the counts, so both have to agree with the list made above.
        SetupState.packageCount = static_cast<int>(SetupState.packages.size());
        SetupState.shownPackageCount = SetupState.packageCount;
    }
    void TearDown() override
    {
        SetupState = m_saved;
        Pages::TearDown();
    }

    // Opens the page, lets the steps look at it (each after the one before
    // has been painted) and closes it.
    void Look(classlib::CDialog& page, const char* name, std::vector<std::function<void()>> before = {})
    {
        std::vector<std::function<void()>> work = std::move(before);
        // The check is added as the last step, after those the caller gave, and it closes the
        // page. The page is captured by reference, which holds because it outlives DoModal.
        work.push_back([&page, name] {
            for (const std::wstring& complaint : TextComplaints(page.m_hWnd))
                ADD_FAILURE() << name << ": " << ToUtf8(complaint);
            page.EndDialog(IDCANCEL);
        });
        modal_work::Start(std::move(work));
        page.DoModal();
    }

private:
    decltype(SetupState) m_saved;
};

// The copy page hears from its worker before a step of modal_work could look
// at it (an uninstall's worker ends the run at once): the look comes first.
std::function<void(HWND)> g_onWorkerMessage;
// A message hook for the test's own thread. It sees a message as it is taken from the queue,
// before the page handles it, so the page is still open when the look runs.
LRESULT CALLBACK WatchWorkerMessages(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    // Only removal counts: a message that is merely peeked at would otherwise pass here more than
    // once.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message >= WM_INSTALL_BEGIN &&
        message->message <= WM_INSTALL_STEP_END && g_onWorkerMessage) {
        // The function is moved out and the global cleared before the call, so the look happens
        // once, even if further worker messages arrive while it is running. The explicit null is
        // needed because a moved-from function has no defined content.
        std::function<void(HWND)> look = std::move(g_onWorkerMessage);
        g_onWorkerMessage = nullptr;
        look(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(PageTexts, EveryTextFitsItsControlAndEveryShownButtonCarriesAWord)
{
    SetupState.mode = MODE_INSTALL;
    {
        CVorlWelcomeDlg welcome(nullptr);
        // The first step opens the options panel and the second checks the page with it open;
        // after that Look makes its usual check.
        Look(welcome, "welcome",
             {[&] { SendMessageW(welcome.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS, BN_CLICKED), 0); },
              [&] {
                  EXPECT_TRUE(IsWindowVisible(GetDlgItem(welcome.m_hWnd, IDC_PACKAGE_CHECK)))
                      << "the panel opens";
                  for (const std::wstring& complaint : TextComplaints(welcome.m_hWnd))
                      ADD_FAILURE() << "welcome with its options: " << ToUtf8(complaint);
              }});
    }
    for (int mode : {MODE_INSTALL, MODE_MODIFY}) {
        SetupState.mode = mode;
        CVorlFeatureDlg options(nullptr);
        Look(options, mode == MODE_INSTALL ? "options of an install" : "options of a modify");
    }
    {
        CVRUninstallWelcomeDialog maintenance(nullptr);
        Look(maintenance, "maintenance");
    }
    {
        // Each slide and each status line in turn, in the look the page gives them.
        SetupState.mode = MODE_UNINSTALL;
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &WatchWorkerMessages, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        bool looked = false;
        // The local variables are captured by reference; the function is used up by the first
        // worker message, inside the DoModal below, while they still exist.
        g_onWorkerMessage = [&](HWND page) {
            looked = true;
            auto* title = dynamic_cast<CVorlStatic*>(
                classlib::CWnd::FromHandlePermanent(GetDlgItem(page, IDC_SLIDE_TITLE)));
            auto* text = dynamic_cast<CVorlStatic*>(
                classlib::CWnd::FromHandlePermanent(GetDlgItem(page, IDC_SLIDE_TEXT)));
            auto* status =
                dynamic_cast<CVorlStatic*>(classlib::CWnd::FromHandlePermanent(GetDlgItem(page, IDC_STATUS)));
            // Leaves only this function if a control is missing, and the page then runs on to its
            // end.
            ASSERT_TRUE(title && text && status);
            for (int shown = 0; shown <= 6; ++shown) {
                Slide slide = NextSlide(shown);
                // The title's text id is followed directly by that of the slide's text, hence the
                // + 1 in the next line.
                title->SetText(Text({slide.titleId, slide.title}));
                text->SetText(Text({slide.titleId + 1, slide.text}));
                for (const std::wstring& complaint : TextComplaints(page))
                    ADD_FAILURE() << "copy page, slide " << slide.number << ": " << ToUtf8(complaint);
            }
            for (long phase = 0; phase <= 5; ++phase) {
                status->SetText(Text(StatusText(phase)));
                for (const std::wstring& complaint : TextComplaints(page))
                    ADD_FAILURE() << "copy page, phase " << phase << ": " << ToUtf8(complaint);
            }
        };
        CVorlCopyFilesDlg progress(nullptr);
        progress.DoModal();
        UnhookWindowsHookEx(hook);
        // Without this the block would pass with nothing checked if the hook saw no worker
        // message.
        EXPECT_TRUE(looked);
    }
    for (int mode : {MODE_INSTALL, MODE_REPAIR}) {
        SetupState.mode = mode;
        // The page is opened in the mode of this round and painted during the empty first step.
        // The second step then changes the mode, so the look stays that of the install while the
        // close is that of a repair.
        CVorlFinishDlg finish(nullptr);
        // Closed in the finish look: the install look's close would run the
        // registration program.
        Look(finish, mode == MODE_INSTALL ? "finish, workspaces" : "finish",
             {[] {}, [] { SetupState.mode = MODE_REPAIR; }});
    }
    {
        // From here on the mode is MODE_REPAIR, as both rounds of the loop above leave it.
        CVorlLicenseDlg licence(nullptr);
        Look(licence, "licence");
    }
    {
        CPrivacySetDlg privacy(nullptr);
        Look(privacy, "privacy");
    }
    {
        CVorlDestPathDlg destination(nullptr);
        Look(destination, "destination path");
    }
    {
        CVorlRegisterUserDlg user(nullptr);
        Look(user, "register user");
    }
    {
        CVorlStartCopyDlg copy(nullptr);
        Look(copy, "start copy");
    }
    {
        CVorlWelcomeMaintDlg welcomeMaintenance(nullptr);
        Look(welcomeMaintenance, "welcome to maintenance");
    }
    {
        CVorlCompleteErrorDlg error(nullptr);
        Look(error, "completion error");
    }
}

TEST_F(PageTexts, OptionsPageOfAnInstallShowsTheAgreementWithItsTextAndBothDocumentLinks)
{
    for (int mode : {MODE_INSTALL, MODE_MODIFY}) {
        SetupState.mode = mode;
        CVorlFeatureDlg options(nullptr);
        // For each control id, whether it was shown and the text it held, noted while the page was
        // open and compared after it has closed.
        std::map<int, std::pair<bool, std::wstring>> seen;
        modal_work::Start({[&] {
            for (int id : {IDC_AGREE, IDC_AGREE_TEXT, IDC_LICENSE_LINK, IDC_PRIVACY_LINK})
                seen[id] = {IsWindowVisible(GetDlgItem(options.m_hWnd, id)) != FALSE, options.ItemText(id)};
            options.EndDialog(IDCANCEL);
        }});
        options.DoModal();
        // Only the visibility depends on the mode. The texts are expected in both, also on the
        // hidden controls of a modify.
        bool install = mode == MODE_INSTALL;
        EXPECT_EQ(seen[IDC_AGREE].first, install) << mode;
        EXPECT_EQ(seen[IDC_AGREE_TEXT], std::pair(install, std::wstring(L"I have read and agree to the")))
            << mode;
        EXPECT_EQ(seen[IDC_LICENSE_LINK], std::pair(install, std::wstring(L"License Agreement"))) << mode;
        EXPECT_EQ(seen[IDC_PRIVACY_LINK], std::pair(install, std::wstring(L"Privacy Policy"))) << mode;
    }
}

// What the system draws of a plain static that the test makes on the page:
// its text in a font without smoothing, over a surface of one colour.
constexpr COLORREF kUnderTheStatic = RGB(1, 2, 3);
std::unique_ptr<Surface> PlainStaticDrawnOn(HWND page)
{
    const int width = 60, height = 24;
    // Without smoothing a pixel is either the text colour or the ground, which the exact count in
    // the test below relies on.
    classlib::CFontHandle font(CreateFontW(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                           NONANTIALIASED_QUALITY, 0, L"Tahoma"));
    // Created directly through the system, with no control object attached, so its colours come
    // from what the page answers when the control asks its parent.
    HWND text = CreateWindowExW(0, L"Static", L"Www", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, width, height,
                                page, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    auto surface = std::make_unique<Surface>(width, height, kUnderTheStatic);
    // Has the control paint itself into the surface at once, without waiting for a paint message
    // or for the window to be uncovered.
    SendMessageW(text, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface->dc()), PRF_CLIENT);
    // Destroyed before the font, which goes when the function returns. It also keeps this extra
    // control out of the text check that Look makes afterwards.
    DestroyWindow(text);
    return surface;
}

// A static that the system draws on the copy, finish or options page takes
// Setup.ini's text colour, see-through: no brush, no cell background.
TEST_F(PageTexts, PlainStaticsOfTheCopyFinishAndOptionsPagesShowTheSetupTextColour)
{
    // An unusual colour, so that a match cannot come from a default. TearDown puts the former one
    // back with the rest of the state.
    SetupState.textColor = RGB(190, 40, 120);
    std::map<std::string, std::unique_ptr<Surface>> drawn;
    {
        // An uninstall's worker ends the run at once: the look comes with its first message.
        SetupState.mode = MODE_UNINSTALL;
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &WatchWorkerMessages, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        // The picture is taken before the page handles its first worker message; after that an
        // uninstall would already be closing it.
        g_onWorkerMessage = [&](HWND page) { drawn["copy"] = PlainStaticDrawnOn(page); };
        CVorlCopyFilesDlg copy(nullptr);
        copy.DoModal();
        UnhookWindowsHookEx(hook);
    }
    {
        // The finish look: the install look's close would run the registration program.
        SetupState.mode = MODE_REPAIR;
        CVorlFinishDlg finish(nullptr);
        Look(finish, "finish", {[&] { drawn["finish"] = PlainStaticDrawnOn(finish.m_hWnd); }});
    }
    for (int mode : {MODE_INSTALL, MODE_MODIFY}) {
        SetupState.mode = mode;
        CVorlFeatureDlg options(nullptr);
        std::string name = mode == MODE_INSTALL ? "options of an install" : "options of a modify";
        Look(options, name.c_str(), {[&] { drawn[name] = PlainStaticDrawnOn(options.m_hWnd); }});
    }
    // One entry for the copy page, one for the finish page and two for the options page. A hook
    // that was not reached would leave only three.
    ASSERT_EQ(drawn.size(), 4u);
    for (const auto& [name, surface] : drawn) {
        int ink = surface->Count(SetupState.textColor);
        EXPECT_GT(ink, 20) << name;
        // The two counts must add up to the whole surface, 60 * 24 = 1440 pixels, so a single
        // pixel of a third colour is enough to fail.
        EXPECT_EQ(ink + surface->Count(kUnderTheStatic), surface->width() * surface->height())
            << name << ": ink of another colour, or a background painted under the text";
    }
}

}  // namespace
