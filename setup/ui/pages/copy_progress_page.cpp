/*
 * Starts the install worker on its own thread and shows its run. OnInitDialog prepares the
 * controls, publishes the page's window in SetupState and posts the start message. The worker's
 * messages come back through OnWorkerMessage, which moves the bar by way of SetPos; the bar's own
 * notice then makes OnProgressPosChanged pick the status text from SetupState.installPhase. Apart
 * from that a timer turns the slides, except during an uninstall. Finish closes the page for a
 * finished and a failed run alike.
 */
#include "ui/pages/copy_progress_page.h"

#include "engine/texts.h"
#include "ui/pages/page_host.h"

namespace {
constexpr UINT_PTR kSlideTimer = 1;
}  // namespace

// Items are separated by semicolons: an empty list still counts as one, a trailing semicolon adds
// nothing, and an empty item ends the count. Without the automation object, with nativeX64 1,
// wow64 0 and one checked package "a;b", the range is 10 + 1 + 2 + 2 + 2 = 17.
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

// With range 10, position 8 gives 9 and 9 stays 9. A range below 2 has no room for a step, so the
// position comes back unchanged.
int NextProgressPosition(int position, int range)
{
    if (range < 2) return position;
    return position + 1 < range ? position + 1 : range - 1;
}

const TextEntry& StatusText(long phase)
{
    switch (phase) {
        case 1:
        case 2:
            return texts::kStatusInstallingProduct;
        case 3:
            return texts::kStatusInstallingCollaboration;
        case 4:
            return texts::kStatusRegistering;
        case 5:
            return texts::kStatusUninstalling;
        default:
            return texts::kStatusOverall;
    }
}

// The number shown doubles as the index of the next entry: 0 gives slide 1, 5 gives slide 6, and 6
// wraps to slide 1. The entry is copied first, so the other text for the second round leaves the
// static table as it was. shown must not be negative.
Slide NextSlide(int shown)
{
    static const Slide kSlides[] = {
        {1, IDS_SLIDE1_TITLE, L"Excellent Performance",
         L"Powerful tools help you automate and intelligentize your work."},
        {2, IDS_SLIDE2_TITLE, L"Full Compatibility",
         L"Native DWG support, fully compatible in command, menu, API and operating habits."},
        {3, IDS_SLIDE3_TITLE, L"Robust API",
         L"Rich vertical applications and add-ons based on .NET, VBA, VRX and LISP."},
        {4, IDS_SLIDE4_TITLE, L"Innovative Features",
         L"Plenty of innovative features, boost productivity with practical toolsets."},
        {5, IDS_SLIDE5_TITLE, L"Collaborative Design",
         L"More smooth communication, more efficient team design work."},
        {6, IDS_SLIDE6_TITLE, L"Flexible licensing", L"Lifetime or subscription, up to your decision."},
    };
    Slide slide = kSlides[shown % 6];
    if (shown == 6) slide.text = L"Excellent Performance, smooth and seamless drawing experience.";
    return slide;
}

CVorlCopyFilesDlg::CVorlCopyFilesDlg(classlib::CWnd* parent) : CWizardPage(IDD_PROGRESS, IDP_SLIDE1, parent)
{
}

CVorlCopyFilesDlg::~CVorlCopyFilesDlg()
{
    // OnInitDialog stored this page's window here; clearing it leaves no handle to a destroyed
    // window in the shared state.
    SetupState.progressPageWnd = nullptr;
}

BOOL CVorlCopyFilesDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_lblHeading.SubclassDlgItem(IDC_HEADING, this);
    m_lblSubheading.SubclassDlgItem(IDC_SUBHEADING, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    m_stcStatus.SubclassDlgItem(IDC_STATUS, this);
    m_stcProgressLabel.SubclassDlgItem(IDC_PROGRESS_LABEL, this);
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
        SetStaticText(m_stcSlideTitle, Text({slide.titleId, slide.title}));
        SetStaticText(m_stcSlideText, Text({slide.titleId + 1, slide.text}));
        SetTimer(m_hWnd, kSlideTimer, 5000, nullptr);
    }
    m_lblHeading.SetTextColor(SetupState.textColor);
    m_lblSubheading.SetTextColor(SetupState.textColor);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetPngIds(IDP_EXIT, IDP_EXIT_PRESSED, IDP_EXIT_HOVER, 0);
    SetupState.progressPageWnd = m_hWnd;
    m_nRange =
        ProgressRange(WindowsInstallerPresent(), SetupState.nativeX64, SetupState.wow64, SetupState.packages);
    ShowWindow(m_progress.m_hWnd, SW_SHOW);
    m_progress.SetRange(0, m_nRange);
    // This already sets off OnProgressPosChanged, so the status control must be subclassed and the
    // range set before it.
    SetPos(1);
    m_progress.SetStartColor(m_progress.GetStartColor());
    m_progress.SetEndColor(m_progress.GetEndColor());
    m_progress.SetTextColor(m_progress.GetTextColor());
    m_progress.SetBackColor(RGB(200, 200, 200));
    m_pWorker = classlib::AfxBeginThread(new CInstallThread);
    if (m_pWorker) {
        // The window travels with the start message, and the worker starts only now, when the
        // controls, the range and progressPageWnd are ready for its messages.
        m_pWorker->PostToThread(WM_INSTALL_START, 0, reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // Nothing would ever end the page: say so and end as failed.
        Prompt(PROMPT_OK_ONLY, Text(texts::kInstallFailed));
        // Unlike Finish, this way out does not call RollbackInstall: no worker has run.
        EndDialog(PROGRESS_FAILED);
    }
    return TRUE;
}

// Move the bar only through here: the next step is counted from m_nPosition, which has to agree
// with what the bar shows.
void CVorlCopyFilesDlg::SetPos(int position)
{
    m_nPosition = position;
    // The bar tells the page (WM_PROGRESS_POS_CHANGED) before it moves; the status line
    // follows from there.
    m_progress.SetPos(position);
}

// Fills the bar, stops the timer, lets the worker's message loop end, rolls back a failed run and
// only then ends the dialog, with result as the value DoModal returns.
void CVorlCopyFilesDlg::Finish(int result)
{
    SetPos(m_nRange);
    if (result == PROGRESS_FINISHED) {
        // Pending painting must happen before the Sleep, because this thread handles no messages
        // during that second.
        UpdateWindow(m_hWnd);
        Sleep(1000);  // the full bar stays in sight for a moment
    }
    if (SetupState.mode != MODE_UNINSTALL) KillTimer(m_hWnd, kSlideTimer);
    if (m_pWorker) m_pWorker->PostToThread(WM_QUIT, 0, 0);
    m_pWorker = nullptr;  // the thread deletes its object when it ends
    if (result == PROGRESS_FAILED) RollbackInstall();
    EndDialog(result);
}

bool CVorlCopyFilesDlg::OnWorkerMessage(UINT msg)
{
    switch (msg) {
        case WM_INSTALL_STEP_END:
        // Both messages are worth one step, and the cap in NextProgressPosition leaves the last
        // one to Finish.
        case WM_PROGRESS_ADVANCE:
            SetPos(NextProgressPosition(m_nPosition, m_nRange));
            return true;
        case WM_PROGRESS_CYCLE:
            m_nRange = 3;
            SetPos(NextProgressPosition(m_nPosition % 3, 3));
            return true;
        case WM_INSTALL_DONE:
            Finish(PROGRESS_FINISHED);
            return true;
        case WM_INSTALL_FAILED:
            Finish(PROGRESS_FAILED);
            return true;
        default:  // WM_INSTALL_BEGIN and WM_INSTALL_STEP_BEGIN: nothing to show
            return true;
    }
}

void CVorlCopyFilesDlg::OnPromptShown(bool open)
{
    // While the worker's prompt is up the mouse passes the bar by, as it
    // passes the rest of the page.
    m_progress.m_nNoHit = open ? 1 : 0;
}

bool CVorlCopyFilesDlg::OnProgressPosChanged()
{
    std::wstring text = Text(StatusText(SetupState.installPhase));
    // The text is replaced only when it differs from the one in place, so steps within a phase, or
    // from phase 1 to 2, leave the line alone.
    if (ItemText(IDC_STATUS) != text) {
        m_stcStatus.SetTextSizeAndColor(17, RGB(78, 89, 105));
        SetStaticText(m_stcStatus, text);
    }
    return true;
}

void CVorlCopyFilesDlg::OnTimer(UINT_PTR id)
{
    if (id == kSlideTimer) {
        Slide slide = NextSlide(m_nSlide);
        m_nSlide = slide.number;
        // The slide images need consecutive ids in slide order: slide 3 takes IDP_SLIDE1 + 2.
        SetSkin(static_cast<UINT>(IDP_SLIDE1 - 1 + m_nSlide));
        SetStaticText(m_stcSlideTitle, Text({slide.titleId, slide.title}));
        SetStaticText(m_stcSlideText, Text({slide.titleId + 1, slide.text}));
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

HBRUSH CVorlCopyFilesDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (msg != WM_CTLCOLORSTATIC) return CArcBitmapDialog::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

BOOL CVorlCopyFilesDlg::OnCommand(int id, int code)
{
    (void)code;
    if (id != IDCANCEL && id != IDOK) return FALSE;
    // The run cannot be stopped half-way: neither key ends the page. Cancel
    // only holds the worker for a moment; the worker lives until the page
    // posts it WM_QUIT.
    if (id == IDCANCEL && m_pWorker && m_pWorker->m_hThread &&
        IsWindowVisible(GetDlgItem(m_hWnd, IDCANCEL)) && SuspendThread(m_pWorker->m_hThread) != DWORD(-1))
        ResumeThread(m_pWorker->m_hThread);
    return TRUE;
}
