// Tests of the wizard's pages opened for real from the resource library under
// Wine and Xvfb, for what the end-to-end runs cannot see from outside the
// setup program: a font's weight, the picture a page stands on.
#include "../engine/engine.h"
#include "../engine/texts.h"
#include "../res/resource_ids.h"
#include "../ui/pages/copy_progress_page.h"
#include "../ui/pages/privacy_dialog.h"

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "modal_work.h"

namespace {

class Pages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = LoadResourceLibrary();
        classlib::AfxSetResourceHandle(s_module);
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr);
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

}  // namespace
