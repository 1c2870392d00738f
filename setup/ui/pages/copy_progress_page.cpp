#include "ui/pages/copy_progress_page.h"

#include "engine/texts.h"

namespace {
constexpr UINT_PTR kSlideTimer = 1;
}  // namespace

int ProgressRange(bool msiAutomation, int nativeX64, int wow64, const std::vector<SetupPackage>& packages)
{
    int range = 10;
    if (!msiAutomation) range += 1;
    if (nativeX64 == 1) range += 2;
    if (wow64 == 0) range += 2;
    for (const SetupPackage& package : packages) {
        if (package.check != 1) continue;
        std::wstring rest = package.package;
        for (;;) {
            ++range;
            size_t p = rest.find(L';');
            if (p == std::wstring::npos || p < 1) break;
            rest = rest.substr(p + 1);
            if (rest.empty()) break;
        }
    }
    return range;
}

int NextProgressPosition(int position, int range)
{
    if (range < 2) return position;
    return position + 1 < range ? position + 1 : range - 1;
}

int StatusTextId(long phase)
{
    switch (phase) {
        case 1:
        case 2:
            return 2039;
        case 3:
            return 2040;
        case 4:
            return 2041;
        case 5:
            return 2047;
        default:
            return 2058;
    }
}

Slide NextSlide(int shown)
{
    static const Slide kSlides[] = {
        {1, 2250, L"Excellent Performance", L"Powerful tools help you automate and intelligentize your work."},
        {2, 2252, L"Full Compatibility",
         L"Native DWG support, fully compatible in command, menu, API and operating habits."},
        {3, 2254, L"Robust API", L"Rich vertical applications and add-ons based on .NET, VBA, VRX and LISP."},
        {4, 2256, L"Innovative Features",
         L"Plenty of innovative features, boost productivity with practical toolsets."},
        {5, 2258, L"Collaborative Design", L"More smooth communication, more efficient team design work."},
        {6, 2260, L"Flexible licensing", L"Lifetime or subscription, up to your decision."},
    };
    Slide slide = kSlides[shown % 6];
    if (shown == 6) slide.text = L"Excellent Performance, smooth and seamless drawing experience.";
    return slide;
}

CVorlCopyFilesDlg::CVorlCopyFilesDlg(classlib::CWnd* parent) : CWizardPage(IDD_PROGRESS, IDP_SLIDE_FIRST, parent) {}

CVorlCopyFilesDlg::~CVorlCopyFilesDlg()
{
    SetupState.progressPageWnd = nullptr;
}

BOOL CVorlCopyFilesDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_lbl1032.SubclassDlgItem(IDC_LABEL_1032, this);
    m_lbl1033.SubclassDlgItem(IDC_LABEL_1033, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    m_stcStatus.SubclassDlgItem(IDC_STATUS, this);
    m_stc2104.SubclassDlgItem(IDC_STATIC_2104, this);
    m_stcSlideTitle.SubclassDlgItem(IDC_SLIDE_TITLE, this);
    m_stcSlideText.SubclassDlgItem(IDC_SLIDE_TEXT, this);
    m_stcSlideTitle.SetTextSizeAndColor(35, RGB(7, 25, 54));
    m_stcSlideTitle.SetCentered(true);
    m_stcSlideTitle.SetFontType(2);
    m_stcSlideText.SetTextSizeAndColor(21, RGB(60, 68, 94));
    m_stcSlideText.SetCentered(true);
    if (SetupState.mode == MODE_UNINSTALL) {
        // No slides while removing: the page stands on its own picture.
        SetBitmap(IDB_PAGE_BACKGROUND, BITMAP_STRETCH);
    } else {
        Slide slide = NextSlide(0);
        m_nSlide = slide.number;
        SetStaticText(m_stcSlideTitle, Text(slide.titleId, slide.title));
        SetStaticText(m_stcSlideText, Text(slide.titleId + 1, slide.text));
        SetTimer(m_hWnd, kSlideTimer, 5000, nullptr);
    }
    m_lbl1032.SetTextColor(SetupState.textColor);
    m_lbl1033.SetTextColor(SetupState.textColor);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetPngIds(IDP_EXIT, 276, 277, 0);
    SetupState.progressPageWnd = m_hWnd;
    m_nRange = ProgressRange(WindowsInstallerPresent(), SetupState.nativeX64, SetupState.wow64,
                             SetupState.packages);
    ShowWindow(m_progress.m_hWnd, SW_SHOW);
    m_progress.SetRange(0, m_nRange);
    SetPos(1);
    m_progress.SetStartColor(m_progress.GetStartColor());
    m_progress.SetEndColor(m_progress.GetEndColor());
    m_progress.SetTextColor(m_progress.GetTextColor());
    m_progress.SetBackColor(RGB(200, 200, 200));
    m_pWorker = classlib::AfxBeginThread(new CInstallThread);
    if (m_pWorker) {
        m_pWorker->PostToThread(WM_INSTALL_START, 0, reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // Nothing would ever end the page: say so and end as failed.
        Prompt(PROMPT_OK_ONLY, Text(2033, texts::k2033));
        EndDialog(2);
    }
    return TRUE;
}

void CVorlCopyFilesDlg::SetPos(int position)
{
    m_nPosition = position;
    // The bar tells the page (1324) before it moves; the status line
    // follows from there.
    m_progress.SetPos(position);
}

void CVorlCopyFilesDlg::Finish(int result)
{
    SetPos(m_nRange);
    if (result == 1) {
        UpdateWindow(m_hWnd);
        Sleep(1000);  // the full bar stays in sight for a moment
    }
    if (SetupState.mode != MODE_UNINSTALL) KillTimer(m_hWnd, kSlideTimer);
    if (m_pWorker) m_pWorker->PostToThread(WM_QUIT, 0, 0);
    m_pWorker = nullptr;  // the thread deletes its object when it ends
    if (result == 2) RollbackInstall();
    EndDialog(result);
}

INT_PTR CVorlCopyFilesDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_INSTALL_STEP_END:
        case WM_PROGRESS_ADVANCE:
            handled = true;
            SetPos(NextProgressPosition(m_nPosition, m_nRange));
            return TRUE;
        case WM_PROGRESS_CYCLE:
            handled = true;
            m_nRange = 3;
            SetPos(NextProgressPosition(m_nPosition % 3, 3));
            return TRUE;
        case WM_INSTALL_DONE:
            handled = true;
            Finish(1);
            return TRUE;
        case WM_INSTALL_FAILED:
            handled = true;
            Finish(2);
            return TRUE;
        case WM_INSTALL_BEGIN:
        case WM_INSTALL_STEP_BEGIN:
            handled = true;
            return TRUE;
        case WM_PROMPT_OPENED:
        case WM_PROMPT_CLOSED:
            // While the worker's prompt is up the mouse passes the bar by,
            // as it passes the rest of the page.
            m_progress.m_nNoHit = msg == WM_PROMPT_OPENED ? 1 : 0;
            break;
        case WM_PROGRESS_POS_CHANGED: {
            handled = true;
            int id = StatusTextId(SetupState.installPhase);
            static const wchar_t* const kDefaults[] = {texts::k2039, texts::k2040, texts::k2041};
            std::wstring text = id == 2058   ? Text(2058, texts::k2058)
                                : id == 2047 ? Text(2047, texts::k2047)
                                             : Text(id, kDefaults[id - 2039]);
            if (ItemText(IDC_STATUS) != text) {
                m_stcStatus.SetTextSizeAndColor(17, RGB(78, 89, 105));
                SetStaticText(m_stcStatus, text);
            }
            return TRUE;
        }
        case WM_TIMER:
            if (wParam == kSlideTimer) {
                Slide slide = NextSlide(m_nSlide);
                m_nSlide = slide.number;
                SetSkin(static_cast<UINT>(260 + m_nSlide));
                SetStaticText(m_stcSlideTitle, Text(slide.titleId, slide.title));
                SetStaticText(m_stcSlideText, Text(slide.titleId + 1, slide.text));
            }
            InvalidateRect(m_hWnd, nullptr, TRUE);
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                // The run cannot be stopped half-way: neither key ends the
                // page. Cancel only holds the worker for a moment; the
                // worker lives until the page posts it WM_QUIT.
                if (LOWORD(wParam) == IDCANCEL && m_pWorker && m_pWorker->m_hThread &&
                    IsWindowVisible(GetDlgItem(m_hWnd, IDCANCEL)) && SuspendThread(m_pWorker->m_hThread) != DWORD(-1))
                    ResumeThread(m_pWorker->m_hThread);
                handled = true;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CWizardPage::OnMessage(msg, wParam, lParam, handled);
}
