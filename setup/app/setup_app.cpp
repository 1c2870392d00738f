/*
 * Runs the whole setup program from start-up to exit code. InitInstance prepares windows,
 * resources and GDI+, then passes a chain of checks, and the first that fails ends the start-up
 * with its exit code. What is left takes one of three roads: a silent run from the command line,
 * the wizard when nothing is installed, or maintenance when something is. The roads share
 * SetupState, which the detection calls fill and later steps read, so the order of those calls
 * matters. Page results drive the wizard and maintenance loops, and ExitInstance gives back what
 * start-up acquired.
 */
#include "app/setup_app.h"

#include "engine/texts.h"
#include "ui/pages/page_host.h"
#include "ui/prompt_box.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

int SilentInstallRun(const CommandLineMap& commandLine);

namespace {

// Takes the handle by reference and nulls it, so a second call does nothing. Closing the last
// handle removes the named mutex, and the next start of the setup can then create it afresh.
void ReleaseLock(HANDLE& lock)
{
    if (lock) CloseHandle(lock);
    lock = nullptr;
}

// The list and its separate count are reset together so that they can't disagree.
void FreePackages()
{
    SetupState.packages.clear();
    SetupState.packageCount = 0;
}

}  // namespace

// Logs before it prompts, so the reason is on record while the prompt waits. Line breaks become
// spaces to keep the entry on one line: "A\nB" is logged as "A B". It only sets the exit code; the
// caller must still return FALSE itself.
void CVorlInstallerApp::Refuse(int kind, const std::wstring& text, int exitCode)
{
    WriteSetupLog(L"start-up refused: " + ReplaceAll(text, L"\n", L" "));
    ShowPrompt(kind, text);
    m_nExitCode = exitCode;
}

// Looks for the process again after each answer and returns true only once none is found. On false
// the exit code is already set, and the caller still has to release the lock.
bool CVorlInstallerApp::WaitForRunningProduct()
{
    // kNone lies outside the three answers, so it makes the loop ask.
    enum { kCancel = 0, kForceClosed = 1, kRetry = 2, kNone = -2 };
    int choice = kNone;
    while (DWORD pid = FindRunningProcess(L"vorl.exe", nullptr)) {
        // An earlier "force close" answer stays in force: with two copies running, one answer of 1
        // ends both without a second question.
        if (choice != kForceClosed) choice = ShowRetryPrompt(Text(texts::kProductRunning));
        if (choice == kForceClosed) {
            if (TerminateProcessById(pid))
                CloseHelperProcesses(false);
            else
                choice = kNone;  // it could not be ended: ask again rather than spin
            continue;
        }
        // Retry searches again at once; if the product is still there, the question comes back.
        if (choice == kRetry) continue;
        // Cancel, or the question could not be shown at all.
        WriteSetupLog(L"start-up ended: the product is running");
        m_nExitCode = EXIT_CANCELLED;
        return false;
    }
    return true;
}

// Each path returns FALSE, because the program's work is complete by the time this returns. The
// outcome travels in m_nExitCode instead.
BOOL CVorlInstallerApp::InitInstance()
{
    // The road is chosen from the command line only after the start-up
    // checks, but whether anybody is there to answer their prompts must be
    // known before the first one.
    ParseCommandLine(GetCommandLineW(), m_commandLine);
    SetUnattended(SilentRoad(m_commandLine));
    InstallSetupWindows();

    // System libraries come from the system folder only, never from the
    // folder the setup was started from.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Loading this library registers the rich edit window class, which has to exist before a
    // window of that class can be created.
    LoadLibraryExW(L"riched20.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    INITCOMMONCONTROLSEX controls{sizeof controls, 255};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    // The old handle is kept for ExitInstance, which puts it back. The switch comes before the
    // first dialog is created from a template id below.
    SetupState.savedResourceHandle = classlib::AfxGetResourceHandle();
    SetupState.resourceModule = LoadResourceLibrary();
    classlib::AfxSetResourceHandle(SetupState.resourceModule);

    Gdiplus::GdiplusStartupInput gdiplus;
    // GDI+ must be running before any of its objects is made. The token is kept for the shutdown
    // in ExitInstance.
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplus, nullptr);

    m_pMainBackground = std::make_unique<CVrPngMainBKDlg>();
    if (m_pMainBackground->Create(IDD_MAIN_BACKGROUND, nullptr))
        ShowWindow(m_pMainBackground->m_hWnd, SW_HIDE);
    // A plain pointer: m_pMainBackground remains the owner of the dialog.
    m_pMainWnd = m_pMainBackground.get();

    if (!IsRunAsAdmin()) {
        Refuse(PROMPT_OK_ONLY, Text(texts::kNotAdministrator), EXIT_REFUSED);
        return FALSE;
    }
    // Must run before the platform checks further down, which read SetupState.nativeX64.
    DetectNativeX64();
    if (!CheckWindowsVersion()) {
        WriteSetupLog(L"start-up refused: the Windows version is not supported");
        m_nExitCode = EXIT_REFUSED;
        return FALSE;
    }
    if (!CheckNetFramework()) {
        Refuse(PROMPT_OK_ONLY, Text(texts::kNetFrameworkMissing), EXIT_REFUSED);
        return FALSE;
    }
    DetectOfficeBitness();

    m_hLock = CreateMutexW(nullptr, TRUE, Text(texts::kProductKeyName).c_str());
    // CreateMutexW also returns a handle when the name already exists, so only the error code
    // tells a second start from the first. It has to be read at once, before another call
    // overwrites it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Refuse(PROMPT_CONFIRM, Text(texts::kSetupAlreadyRunning), EXIT_REFUSED);
        return FALSE;
    }

    IniStatus ini = ReadSetupIniChecked();
    if (ini.result != IniResult::Ok) {
        std::wstring text = ini.result == IniResult::Missing
                                ? L"Error:The lack of configuration file :Setup.ini"
                                : L"Error:" + ini.problem;
        Refuse(PROMPT_OK_ONLY, text, EXIT_REFUSED);
        FreePackages();
        ReleaseLock(m_hLock);
        return FALSE;
    }

    if (!WaitForRunningProduct()) {
        ReleaseLock(m_hLock);
        return FALSE;
    }

    CheckOtherFlavourInstalled();
    // CheckInstalled below reports through the same field, so this result has to be acted on
    // before that call.
    if (SetupState.installed) {
        WriteSetupLog(L"start-up: the other flavour of the product is installed");
        // The run ends as refused even when the other flavour is then removed; installing takes a
        // new start of the setup.
        m_nExitCode = EXIT_REFUSED;
        // The conditions run in order: without IDOK nothing is uninstalled, and the failure
        // message appears only when the uninstall was tried and failed.
        if (ShowPrompt(PROMPT_OK_CANCEL, Format(L"%ls", Text(texts::kUninstallBeforeInstall).c_str())) ==
                IDOK &&
            !UninstallProduct())
            ShowPrompt(PROMPT_OK_ONLY, Text(texts::kUninstallFailed));
        FreePackages();
        ReleaseLock(m_hLock);
        return FALSE;
    }

    SetupState.mode = MODE_UNINSTALL;
    CheckInstalled();

    if (SetupState.nativeX64 == 0 && SetupState.wow64 == 1) {
        Refuse(PROMPT_OK_ONLY, Text(texts::kNo64BitSystem), EXIT_REFUSED);
        return FALSE;
    }
    // Stays empty, and start-up goes on, unless the installed copy is of the other platform. wow64
    // 0 with nativeX64 1 and installedIsX64 1 gives the 64-bit text; a nonzero wow64 with
    // installedIsX64 0 gives the 32-bit text. With wow64 1 and installedIsX64 1 neither case
    // holds.
    std::wstring clash;
    if (SetupState.installed == 1 && SetupState.wow64 == 0 && SetupState.nativeX64 == 1 &&
        SetupState.installedIsX64 == 1)
        clash = Text(texts::kOther64BitInstalled) + Text(texts::kUninstallConfirm);
    else if (SetupState.installed == 1 && SetupState.wow64 != 0 && SetupState.installedIsX64 == 0)
        clash = Text(texts::kOther32BitInstalled) + Text(texts::kUninstallConfirm);
    if (!clash.empty()) {
        WriteSetupLog(L"start-up refused: a copy of the other platform is installed");
        m_nExitCode = EXIT_REFUSED;
        if (ShowPrompt(PROMPT_OK_CANCEL, clash) == IDOK && !UninstallProduct())
            ShowPrompt(PROMPT_OK_ONLY, Text(texts::kUninstallFailed));
        FreePackages();
        ReleaseLock(m_hLock);
        return FALSE;
    }

    if (SilentRoad(m_commandLine)) {
        auto uninstall = m_commandLine.find(L"Uninstall");
        // Only the value "1" uninstalls; another value, or no such argument, leads to the silent
        // install.
        if (uninstall != m_commandLine.end() && uninstall->second == L"1") {
            // Clears the recorded reason, so that the log line below can't show one from an
            // earlier step.
            SetStepFailure(L"");
            bool ok = TakeTargetDirArgument(m_commandLine);
            // Skipped when the target folder could not be taken from the command line. Success
            // here means that the uninstaller was started, as the log text says.
            ok = ok && UninstallProduct();
            WriteSetupLog(ok ? L"silent uninstall: the uninstaller was started from " + SetupState.targetDir
                             : L"silent uninstall failed: " + StepFailure());
            m_nExitCode = ok ? EXIT_DONE : EXIT_STEP_FAILED;
        } else {
            bool ok = SilentInstall() == 1;
            WriteSetupLog(ok ? L"silent install: done in " + SetupState.targetDir
                             : L"silent install failed: " + StepFailure());
            m_nExitCode = ok ? EXIT_DONE : EXIT_STEP_FAILED;
        }
    } else if (SetupState.installed == 0) {
        RunWizard();
        // RunWizard sets this to 0 when the user leaves early or the install fails, so the address
        // is requested only after the finish page.
        if (SetupState.showInfoPage == 1) {
            std::wstring url = RequestAdSetting(SetupState.globalServer, SetupState.version,
                                                SetupState.language, SetupState.channel);
            std::wstring address = url.empty()
                                       ? std::wstring()
                                       : BuildInfoPageAddress(url, SetupState.language, SetupState.version);
            // An empty address, from an empty reply or from the builder, means that no page is
            // shown.
            if (!address.empty()) PageHost().ShowInformationPage(address);
        }
    } else {
        RunMaintenance();
    }
    FreePackages();
    ReleaseLock(m_hLock);
    return FALSE;
}

// Gives back what InitInstance took. The module and the token are tested first, since a run may
// never have loaded the one or obtained the other, and both are cleared afterwards so that a
// repeated call skips them.
int CVorlInstallerApp::ExitInstance()
{
    if (SetupState.msiModule) FreeLibrary(SetupState.msiModule);
    SetupState.msiModule = nullptr;
    if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
    classlib::AfxSetResourceHandle(SetupState.savedResourceHandle);
    return CWinApp::ExitInstance();
}

// Passes on the result of SilentInstallRun, of which the caller takes only 1 as success. The
// failure text is cleared first so that it belongs to this run.
int CVorlInstallerApp::SilentInstall()
{
    SetStepFailure(L"");
    return SilentInstallRun(m_commandLine);
}

// A small state machine: each page returns the id of the control that closed it, and that id picks
// the next page. An unexpected result, such as -1 from a page that failed to open, counts as
// cancelled.
void CVorlInstallerApp::RunWizard()
{
    CPageHost& pages = PageHost();
    enum { kWelcome, kOptions, kLicense, kProgress, kFinish } step = kWelcome;
    for (;;) {
        int result = 0;
        switch (step) {
            case kWelcome:
                result = pages.Welcome();
                if (result == IDC_INSTALL)
                    step = kProgress;
                else if (result == IDC_OPTIONS)
                    step = kOptions;
                else if (result == IDC_LICENSE_LINK)
                    step = kLicense;
                else
                    return (void)(SetupState.showInfoPage = 0);
                break;
            case kOptions:
                result = pages.Options();
                if (result == IDC_BACK)
                    step = kWelcome;
                else if (result == IDC_NEXT)
                    step = kProgress;
                else if (result == IDC_LICENSE_LINK)
                    step = kLicense;
                else
                    return (void)(SetupState.showInfoPage = 0);
                break;
            // Back leads to the welcome page, also when the options page opened the licence.
            case kLicense:
                result = pages.License();
                if (result == IDC_NEXT)
                    step = kProgress;
                else if (result == IDC_BACK)
                    step = kWelcome;
                else
                    return (void)(SetupState.showInfoPage = 0);
                break;
            case kProgress:
                if (pages.Progress() != PROGRESS_FINISHED) {
                    // The install failed and was rolled back: no success to report.
                    m_nExitCode = EXIT_STEP_FAILED;
                    return (void)(SetupState.showInfoPage = 0);
                }
                step = kFinish;
                break;
            case kFinish:
                pages.Finish();
                return;
        }
    }
}

// Serves an installed product, either as a plain uninstaller or through the maintenance page. A
// failed step sets the exit code; cancelling leaves it as it was.
void CVorlInstallerApp::RunMaintenance()
{
    CPageHost& pages = PageHost();
    std::wstring dir = ModuleFolder();
    // With an install.log but no Msi folder beside the program there is nothing to install from,
    // so only the uninstall is offered.
    if (!DirectoryExists(dir + L"\\Msi") && FileExists(dir + L"\\install.log")) {
        SetupState.mode = MODE_UNINSTALL;
        if (ShowPrompt(PROMPT_OK_CANCEL, Text(texts::kUninstallConfirm)) != IDOK) return;
        if (!UninstallProduct()) {
            m_nExitCode = EXIT_STEP_FAILED;
            ShowPrompt(PROMPT_OK_ONLY, Text(texts::kUninstallFailed));
        }
        return;
    }
    for (;;) {
        int choice = -1;
        int result = pages.Maintenance(choice);
        // Turns the page's zero-based choice into a mode: 0 becomes 1 and 2 becomes 3. It is set
        // before the result is checked, so a cancelled page changes it too.
        SetupState.mode = choice + 1;
        if (result != IDOK) return;
        if (choice == 2) {
            if (!UninstallProduct()) {
                m_nExitCode = EXIT_STEP_FAILED;
                ShowPrompt(PROMPT_OK_ONLY, Text(texts::kUninstallFailed));
            }
            return;
        }
        // Only choice 0 passes through the options page. Back shows the maintenance page again,
        // Next leaves the loop for the progress page, and anything else ends maintenance.
        if (choice == 0) {
            int options = pages.Options();
            if (options == IDC_BACK) continue;
            if (options != IDC_NEXT) return;
        }
        break;
    }
    if (pages.Progress() != PROGRESS_FINISHED) {
        m_nExitCode = EXIT_STEP_FAILED;
        return;
    }
    pages.Finish();
}
