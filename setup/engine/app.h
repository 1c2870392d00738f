// The setup program's application object: everything happens in start-up.
#pragma once

#include <memory>

#include "../ui/png_background.h"
#include "engine.h"

// Process exit codes: a silent run tells its caller whether it worked.
enum SetupExitCode {
    EXIT_DONE = 0,
    EXIT_STEP_FAILED = 1,  // a step of the chosen road failed
    EXIT_REFUSED = 2,      // start-up refused to run (checks, lock, Setup.ini, installed copy)
    EXIT_CANCELLED = 3,    // the user cancelled at start-up
};

class CVorlInstallerApp : public classlib::CWinApp {
public:
    CVorlInstallerApp() { m_dwRestartManagerSupportFlags = 1; }
    BOOL InitInstance() override;
    int ExitInstance() override;
    static bool TerminateProcessById(DWORD pid) { return ::TerminateProcessById(pid); }
    void RunWizard();
    void RunMaintenance();
    int SilentInstall();

    CommandLineMap m_commandLine;
    ULONG_PTR m_gdiplusToken = 0;
    std::unique_ptr<CVrPngMainBKDlg> m_pMainBackground;

private:
    // Shows a start-up refusal, records why, and sets the exit code.
    void Refuse(int kind, const std::wstring& text, int exitCode);
    bool WaitForRunningProduct();
    HANDLE m_hLock = nullptr;
};

extern CVorlInstallerApp theApp;
