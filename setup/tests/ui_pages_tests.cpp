// Tests of the wizard's pages opened for real from the resource library under
// Wine and Xvfb, for what the end-to-end runs cannot see from outside the
// setup program: a font's weight, the picture a page stands on, the licence
// text's default colour.
#include "engine/engine.h"
#include "engine/texts.h"
#include "res/resource_ids.h"
#include "ui/pages/copy_progress_page.h"
#include "ui/pages/license_page.h"
#include "ui/pages/privacy_dialog.h"

#include <objidl.h>
#include <gdiplus.h>
#include <richedit.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/modal_work.h"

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

}  // namespace
