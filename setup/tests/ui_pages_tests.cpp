// Tests of the wizard's pages opened for real from the resource library under
// Wine and Xvfb, for what the end-to-end runs cannot see from outside the
// setup program: a font's weight, the picture a page stands on, the licence
// text's default colour.
#include "engine/engine.h"
#include "engine/texts.h"
#include "res/resource_ids.h"
#include "ui/pages/copy_progress_page.h"
#include "ui/pages/license_page.h"
#include "ui/pages/maintenance_page.h"
#include "ui/pages/options_page.h"
#include "ui/pages/privacy_dialog.h"

#include <objidl.h>
#include <gdiplus.h>
#include <richedit.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/modal_work.h"
#include "tests/test_files.h"
#include "tests/test_surface.h"

namespace {

class Pages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = LoadResourceLibrary();
        classlib::AfxSetResourceHandle(s_module);
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr);
        LoadLibraryExW(L"riched20.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    static void TearDownTestSuite()
    {
        Gdiplus::GdiplusShutdown(s_gdiplus);
        classlib::AfxSetResourceHandle(nullptr);
        if (s_module) FreeLibrary(s_module);
    }
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "Tamberlin.dll beside the test program"; }
    void TearDown() override { modal_work::Clear(); }
    static HMODULE s_module;
    static ULONG_PTR s_gdiplus;
};
HMODULE Pages::s_module = nullptr;
ULONG_PTR Pages::s_gdiplus = 0;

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
    modal_work::Start({
        [&] {
            email = FontOf(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_EMAIL_LABEL));
            later = FontOf(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_LATER));
            RECT r{};
            GetClientRect(GetDlgItem(dialog.m_hWnd, IDC_PRIVACY_EMAIL_LABEL), &r);
            emailHeight = r.bottom;
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    for (const LOGFONTW* font : {&email, &later}) {
        EXPECT_EQ(font->lfWeight, 600);
        EXPECT_EQ(font->lfHeight, 2 * emailHeight / 3);
        EXPECT_EQ(font->lfPitchAndFamily & 0xF0, FF_SWISS);
        EXPECT_STREQ(font->lfFaceName, metrics.lfMenuFont.lfFaceName);
    }
}

TEST_F(Pages, PrivacyDialogTakesThePlaceItIsGiven)
{
    const RECT place{37, 29, 37 + 700, 29 + 520};
    CPrivacySetDlg dialog(nullptr);
    dialog.SetPlacement(place);
    RECT window{};
    modal_work::Start({
        [&] {
            GetWindowRect(dialog.m_hWnd, &window);
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    EXPECT_TRUE(EqualRect(&window, &place))
        << window.left << "," << window.top << "," << window.right << "," << window.bottom;
}

TEST_F(Pages, CopyPageOfAnUninstallStandsOnItsOwnStretchedBitmapWithoutSlides)
{
    // In an uninstall the worker only ends the run, and the page with it.
    SetupState.mode = MODE_UNINSTALL;
    CVorlCopyFilesDlg page(nullptr);
    EXPECT_EQ(page.DoModal(), 1);
    SetupState.mode = MODE_INSTALL;
    EXPECT_EQ(page.m_nBitmapId, IDB_PAGE_BACKGROUND);
    EXPECT_EQ(page.m_nDrawMode, BITMAP_STRETCH);
    EXPECT_TRUE(page.m_bitmap.HasPixels());
}

TEST_F(Pages, LicenceTextArrivesWholeAndWithoutAColourOfItsOwnIsBlackWhateverTheSystemColour)
{
    // A document of many reads: the rich edit asks for it a few kilobytes at a time.
    std::string words;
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
        SCOPED_TRACE(c.document.substr(0, 20));
        // The page reads the licence beside the program.
        std::wstring path = ModuleFolder() + L"\\License.rtf";
        std::ofstream(path.c_str(), std::ios::binary) << c.document;
        CVorlLicenseDlg page(nullptr);
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        std::wstring text;
        modal_work::Start({
            [&] {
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
        EXPECT_TRUE(format.dwMask & CFM_COLOR);
        EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
        EXPECT_EQ(format.crTextColor, RGB(0, 0, 0));
    }
}

TEST_F(Pages, MaintenancePageWithoutAParentReportsTheLastPickOrUninstall)
{
    CVRUninstallWelcomeDialog page;
    HWND owner = reinterpret_cast<HWND>(1);
    int before = -1, afterRepair = -1, afterModify = -1;
    modal_work::Start({
        [&] {
            owner = GetWindow(page.m_hWnd, GW_OWNER);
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
    EXPECT_EQ(CVRUninstallWelcomeDialog(nullptr).GetChoice(), 2);
}

// The options page over an install folder that holds one interface module.
class OptionsPage : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        m_saved = SetupState;
        m_folder = TempFolder(L"options-page");
        WriteText(m_folder + L"\\" + kInterfaceModuleFiles[3], "module");
        SetupState.targetDir = m_folder;
        SetupState.mode = MODE_MODIFY;
    }
    void TearDown() override
    {
        static_cast<SetupSettings&>(SetupState) = m_saved;
        static_cast<SetupRunState&>(SetupState) = m_saved;
        RemoveTree(m_folder);
        Pages::TearDown();
    }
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
    SetupState.packages = {Package(L"listed", 0, 4, true), Package(L"not listed", 0, 4, false),
                           Package(L"listed, set", 1, 4, true)};
    for (bool modules : {true, false}) {
        if (modules) WriteText(m_folder + L"\\" + kInterfaceModuleFiles[3], "module");
        SetupState.packages[1].check = 0;
        CVorlFeatureDlg page(nullptr);
        bool boxes[3] = {};
        modal_work::Start({
            [&] {
                for (int i : {0, 2}) {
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
            SetupState.targetDir = L"C:\\elsewhere";
            page.StorePathInState();
            stored = SetupState.targetDir;
            page.EndDialog(IDCANCEL);
        },
    });
    page.DoModal();
    EXPECT_EQ(stored, m_folder) << "the folder the page shows";

    SetupState.targetDir = m_folder;
    std::wstring ini = m_folder + L"\\Setup.ini";
    WriteText(ini, "[packnum]\r\ncount=3\r\n[sub1]\r\ncheck=1\r\n[sub3]\r\ncheck=1\r\n");
    EXPECT_TRUE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 3);
    WriteText(ini, "[packnum]\r\ncount=2\r\n[sub1]\r\ncheck=1\r\n[sub2]\r\ncheck=0\r\n");
    EXPECT_FALSE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 2);
    DeleteFileW(ini.c_str());
    EXPECT_FALSE(page.LastInstalledPackageChecked());
    EXPECT_EQ(SetupState.packageCount, 0);
}

// What the dialog's window shows of its client area.
std::unique_ptr<Surface> ClientPixels(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    auto surface = std::make_unique<Surface>(client.right, client.bottom, RGB(1, 2, 3));
    BitBlt(surface->dc(), 0, 0, client.right, client.bottom, classlib::CClientDC(hwnd), 0, 0, SRCCOPY);
    return surface;
}

TEST_F(Pages, PrivacyRadioButtonsStandOnThePictureUnderThem)
{
    CPrivacySetDlg dialog(nullptr);
    std::unique_ptr<Surface> picture;
    struct Slice {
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
            for (int id : {IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PRIVACY_DECLINE})
                ShowWindow(GetDlgItem(dialog.m_hWnd, id), SW_HIDE);
            RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            picture = ClientPixels(dialog.m_hWnd);
            for (int id : {IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PRIVACY_DECLINE}) {
                HWND radio = GetDlgItem(dialog.m_hWnd, id);
                RECT r;
                GetWindowRect(radio, &r);
                MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
                auto background = std::make_unique<Surface>(r.right - r.left, r.bottom - r.top, RGB(1, 2, 3));
                SendMessageW(dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(background->dc()),
                             reinterpret_cast<LPARAM>(radio));
                slices.push_back({r, std::move(background)});
            }
            dialog.EndDialog(IDCANCEL);
        },
    });
    dialog.DoModal();
    ASSERT_TRUE(picture);
    ASSERT_EQ(slices.size(), 3u);
    for (const Slice& slice : slices) {
        int width = slice.place.right - slice.place.left, height = slice.place.bottom - slice.place.top;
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

}  // namespace
