// Opens one of the pages that no road of the setup program travels, on the
// program's own start-up state, so that a test can work it as a user would:
//
//   spare_pages.exe PAGE [checks=C1,C2,...]
//
// PAGE is 104, 106, 107, 108 or 109; checks= stands for package choices made
// on an earlier page of a road, in place of those read at start-up. PAGE 116
// is the maintenance page as the wizard's page host opens it for the
// maintenance road, which traces the choice it hands back.
//
// It reads Setup.ini beside it and the installed copy as the setup program
// does, runs the page modally and ends with the page's result. What the page
// left in the setup state goes to the trace file VORL_TRACE.
#include "engine/engine.h"
#include "engine/texts.h"
#include "ui/pages/page_host.h"
#include "ui/prompt_box.h"
#include "ui/spare_pages.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace {

void Trace(const std::wstring& line)
{
    wchar_t file[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VORL_TRACE", file, MAX_PATH)) return;
    std::string bytes = ToUtf8(line + L"\n");
    HANDLE h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

void TraceState(const wchar_t* when)
{
    std::wstring checks;
    for (const SetupPackage& package : SetupState.packages)
        checks += (checks.empty() ? L"" : L",") + std::to_wstring(package.check);
    Trace(Format(L"%ls mode=%d installed=%d classic=%d checks=%ls", when, SetupState.mode,
                 SetupState.installed, SetupState.classic, checks.c_str()));
    Trace(std::wstring(when) + L" target=" + SetupState.targetDir);
    Trace(std::wstring(when) + L" owner=" + SetupState.registeredOwner + L"|" +
          SetupState.registeredOrganization);
}

INT_PTR Run(int page, classlib::CWnd* background)
{
    switch (page) {
        case IDD_DEST_PATH:
            return CVorlDestPathDlg(nullptr).DoModal();
        case IDD_REGISTER_USER:
            return CVorlRegisterUserDlg(nullptr).DoModal();
        case IDD_START_COPY:
            return CVorlStartCopyDlg(nullptr).DoModal();
        case IDD_WELCOME_MAINT:
            return CVorlWelcomeMaintDlg(nullptr).DoModal();
        case IDD_MAINTENANCE: {
            int choice = -1;
            int result = CWizardPages().Maintenance(choice);
            Trace(Format(L"choice=%d", choice));
            return result;
        }
        case IDD_COMPLETE_ERROR: {
            auto* main = static_cast<CVrPngBkDlg*>(background);
            CVorlCompleteErrorDlg dialog(main);
            dialog.AttachToBackground(main);
            main->SetImage(dialog.m_nImageId);
            // Where the pages of a road would have left it: mid-screen.
            SetWindowPos(main->m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - main->m_nWidth) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - main->m_nHeight) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(main->m_hWnd, SW_SHOWNA);
            return dialog.DoModal();
        }
        default:
            return -1;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    InstallSetupWindows();
    SetupState.resourceModule = LoadResourceLibrary();
    classlib::AfxSetResourceHandle(SetupState.resourceModule);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    ReadSetupIni();
    CheckInstalled();
    std::wstring arguments = commandLine;
    size_t checks = arguments.find(L"checks=");
    if (checks != std::wstring::npos) {
        const wchar_t* p = arguments.c_str() + checks + 7;
        for (SetupPackage& package : SetupState.packages) {
            package.check = _wtoi(p);
            p = wcschr(p, L',');
            if (!p) break;
            ++p;
        }
    }
    TraceState(L"before");
    INT_PTR result;
    {
        CVrPngMainBKDlg background;
        if (background.Create(IDD_MAIN_BACKGROUND, nullptr)) ShowWindow(background.m_hWnd, SW_HIDE);
        result = Run(_wtoi(commandLine), &background);
        background.DestroyWindow();
    }
    Trace(Format(L"result=%d", static_cast<int>(result)));
    TraceState(L"after");
    Gdiplus::GdiplusShutdown(token);
    return static_cast<int>(result);
}
