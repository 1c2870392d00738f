/*
 * Hands the removal of the product to a copy of the uninstaller that runs from a new temporary
 * folder. UninstallProduct and RollbackInstall both stage three files there first and start the
 * copy as their last step, without waiting for it; they return 1 when it was started and 0
 * otherwise. The log comes from the target folder in both cases, while the program and its library
 * come from the installed product or from the setup's own folder. A failed copy or start leaves
 * its reason with SetStepFailure.
 */
#include "../ui/png_background.h"
#include "engine.h"
#include "process_run.h"
#include "texts.h"

#include <sddl.h>

namespace {

// A folder that did not exist before, readable and writable by
// administrators and the system only, so that nothing can be planted beside
// the uninstaller between the copy and its start.
std::wstring CreatePrivateTempFolder()
{
    wchar_t temp[kPathChars + 1] = {};
    DWORD n = GetTempPathW(kPathChars + 1, temp);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed, so a value above kPathChars means temp holds no path.
    if (n == 0 || n > static_cast<DWORD>(kPathChars)) return {};
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // P keeps out entries the temporary folder would pass down, and OICI hands these two on to
    // whatever is created inside.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
                                                             SDDL_REVISION_1, &descriptor, nullptr))
        attributes.lpSecurityDescriptor = descriptor;
    std::wstring folder;
    // The attempt number changes the name on each round, so a name already taken leads to another
    // try. Any other error would meet the next name too and ends the loop with folder still empty.
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        std::wstring candidate =
            Format(L"%lsVorlUninstall-%08lx-%08lx", temp, GetCurrentProcessId(),
                   static_cast<unsigned long>(counter.LowPart + static_cast<DWORD>(attempt)));
        // CreateDirectory fails on an existing folder: only a new one is used.
        if (CreateDirectoryW(candidate.c_str(), &attributes))
            folder = candidate;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (descriptor) LocalFree(descriptor);
    return folder;
}

// RemoveDirectoryW takes only an empty folder, so the files go first. A name that was not copied
// yet just fails to delete.
void RemoveFolderWithFiles(const std::wstring& folder, const wchar_t* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i) DeleteFileW((folder + L"\\" + names[i]).c_str());
    RemoveDirectoryW(folder.c_str());
}

// Copies the uninstaller with its log and resource library into a new folder
// and returns that folder, or empty when a copy failed (nothing is left).
std::wstring StageUninstaller(const std::wstring& uninstaller, const std::wstring& log,
                              const std::wstring& resources)
{
    // Same order as sources below: entry i names the copy of source i. The installed file
    // VUninstall gains its .exe here, the name StartUninstaller looks for.
    static const wchar_t* const kNames[] = {L"VUninstall.exe", L"install.log", L"Tamberlin.dll"};
    std::wstring folder = CreatePrivateTempFolder();
    if (folder.empty()) {
        SetStepFailure(L"no folder for the uninstaller could be created in the temporary folder");
        return {};
    }
    const std::wstring* sources[] = {&uninstaller, &log, &resources};
    for (size_t i = 0; i < 3; ++i) {
        if (!CopyFileW(sources[i]->c_str(), (folder + L"\\" + kNames[i]).c_str(), FALSE)) {
            // The text is made before the clean-up, whose own calls could replace the last error.
            SetStepFailure(
                Format(L"%ls could not be copied (error %lu)", sources[i]->c_str(), GetLastError()));
            RemoveFolderWithFiles(folder, kNames, 3);
            return {};
        }
    }
    return folder;
}

int StartUninstaller(const std::wstring& folder, const wchar_t* arguments)
{
    std::wstring program = folder + L"\\VUninstall.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        SetStepFailure(
            Format(L"the uninstaller %ls could not be started (error %lu)", program.c_str(), GetLastError()));
        return 0;
    }
    // Closing the handles does not end the process; it runs on by itself.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

}  // namespace

int UninstallProduct()
{
    CloseHelperProcesses(true);
    if (classlib::CWinApp* app = classlib::AfxGetApp(); app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        ShowWindow(app->m_pMainWnd->m_hWnd, SW_HIDE);
    CPngTransparentWndDlg splash(nullptr);
    splash.Create(IDD_PROMPT_BACKGROUND, nullptr);

    // Copy first: when the uninstaller cannot be handed its files, the
    // product must stay registered and installed.
    const std::wstring& dir = SetupState.targetDir;
    std::wstring folder =
        StageUninstaller(dir + L"\\VUninstall", dir + L"\\install.log", dir + L"\\Tamberlin.dll");
    if (folder.empty()) {
        splash.DestroyWindow();
        return 0;
    }
    // A failed unregistration is reported, but the removal goes on.
    if (!RunAndWait(dir + L"\\vorl.exe", L" -UnRegserver -nologo")) ShowRegisterFailed(L"vorl.exe", nullptr);
    std::wstring msiexec = SystemFolder() + L"\\msiexec.exe";
    StartAndWait(msiexec.c_str(), L"msiexec  -x {4857ED05-6ACC-4278-9C29-AFD0FA7A3329} -q", kPathChars,
                 false);
    splash.DestroyWindow();
    return StartUninstaller(folder, L"/norestart");
}

// Takes the program and library from the setup's folder, as a run that broke off may not have
// installed them yet. Without an install.log in the target folder the staging fails and 0 is
// returned.
int RollbackInstall()
{
    std::wstring setup = ModuleFolder();
    std::wstring folder = StageUninstaller(
        setup + L"\\VUninstall.exe", SetupState.targetDir + L"\\install.log", setup + L"\\Tamberlin.dll");
    if (folder.empty()) return 0;
    return StartUninstaller(folder, L"/quiet /norestart");
}

// Has the signature of a thread procedure. The pointer must have been a CDialog* when it became
// void*, and the dialog must live until DoModal returns, whose result is dropped.
DWORD WINAPI RunDialogModal(void* dialog)
{
    static_cast<classlib::CDialog*>(dialog)->DoModal();
    return 0;
}
