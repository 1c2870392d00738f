/*
 * Installs MSI packages through msi.dll, which is loaded at run time and kept in SetupState for
 * later calls. Both install functions go through RunMsi, which silences the installer's own
 * interface, registers MsiExternalUiHandler and then starts the package. While the package runs,
 * Windows Installer calls that handler, which turns errors and warnings into the setup's prompts.
 * A failure is recorded with SetStepFailure and, except for some packages, also shown.
 */
#include "engine/engine.h"
#include "engine/texts.h"

#include <msi.h>

namespace {

using SetInternalUiFn = INSTALLUILEVEL(WINAPI*)(INSTALLUILEVEL, HWND*);
using SetExternalUiFn = INSTALLUI_HANDLERW(WINAPI*)(INSTALLUI_HANDLERW, DWORD, LPVOID);
using InstallProductFn = UINT(WINAPI*)(LPCWSTR, LPCWSTR);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The search is case-sensitive and covers the whole path, folders included, so callers pass a
// lower-cased path and lower-case texts.
bool ContainsAny(const std::wstring& lowerPath, std::initializer_list<const wchar_t*> texts)
{
    for (const wchar_t* text : texts)
        if (lowerPath.find(text) != std::wstring::npos) return true;
    return false;
}

enum class MsiFailure { Unavailable, InstallError };

// Returns 1 for success and 0 for failure. The end message is posted to the page only on success,
// so the page must not count on one for each begin message.
int RunMsi(const std::wstring& path, const wchar_t* properties, HWND page, bool withProperties)
{
    if (page) PostMessageW(page, WM_INSTALL_STEP_BEGIN, 0, 0);
    // The search is limited to the system folder, so a msi.dll lying beside the setup is not
    // loaded.
    if (!SetupState.msiModule)
        SetupState.msiModule = LoadLibraryExW(L"msi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetInternalUiFn setInternal = nullptr;
    SetExternalUiFn setExternal = nullptr;
    InstallProductFn install = nullptr;
    if (SetupState.msiModule) {
        setInternal = Lookup<SetInternalUiFn>(SetupState.msiModule, "MsiSetInternalUI");
        setExternal = Lookup<SetExternalUiFn>(SetupState.msiModule, "MsiSetExternalUIW");
        install = Lookup<InstallProductFn>(SetupState.msiModule, "MsiInstallProductW");
    }
    // Stays Unavailable for a missing package file as well; only a failed install call changes it.
    MsiFailure failure = MsiFailure::Unavailable;
    if (!setInternal || !setExternal || !install) {
        SetStepFailure(L"Windows Installer is not available");
    } else if (!FileExists(path)) {
        SetStepFailure(path + L" does not exist");
    } else {
        setInternal(static_cast<INSTALLUILEVEL>(258), nullptr);
        setExternal(&MsiExternalUiHandler, 32735, const_cast<wchar_t*>(L"Msi Install Error Check"));
        UINT result = install(path.c_str(), properties);
        if (IsMsiSuccess(result)) {
            if (page) PostMessageW(page, WM_INSTALL_STEP_END, 0, 0);
            return 1;
        }
        SetStepFailure(Format(L"Windows Installer could not install %ls (error %u)", path.c_str(), result));
        failure = MsiFailure::InstallError;
    }
    std::wstring lower = ToLower(path);
    // Decides which failures show no prompt here. Without properties, a path holding "msxml6.msi"
    // is quiet when the install itself fails, but prompts when the file is missing.
    bool quiet = withProperties ? ContainsAny(lower, {L"autogantry"})
                 : failure == MsiFailure::InstallError
                     ? ContainsAny(lower, {L"gantry_chs.msi", L"gantry_eng.msi", L"msxml6.msi"})
                     : ContainsAny(lower, {L"gantry_chs.msi", L"gantry_eng.msi"});
    if (!quiet) PromptFromWorker(PROMPT_OK_ONLY, lower + Text(texts::kMsiInstallFailed), page);
    return 0;
}

}  // namespace

bool IsMsiSuccess(UINT result)
{
    // A package that needs a restart to finish has still been installed.
    return result == ERROR_SUCCESS || result == ERROR_SUCCESS_REBOOT_REQUIRED ||
           result == ERROR_SUCCESS_REBOOT_INITIATED;
}

int InstallMsi(const std::wstring& path, HWND page)
{
    return RunMsi(path, nullptr, page, false);
}

int InstallMsiWithProperties(const std::wstring& path, const std::wstring& properties, HWND page)
{
    return RunMsi(path, properties.c_str(), page, true);
}

int WINAPI MsiExternalUiHandler(LPVOID, UINT messageType, LPCWSTR message)
{
    if (!message) return 0;
    // The top byte carries the kind of message and the rest the message box style: 0x01000010
    // splits into kind 1 and style 0x10.
    UINT kind = messageType >> 24;
    UINT style = messageType & 0x00FFFFFF;
    switch (kind) {
        case 0:  // fatal exit
        case 2:  // warning
            return PromptFromWorker(PROMPT_OK_ONLY, message, SetupState.progressPageWnd);
        case 1: {  // error
            MessageBeep(style & 0xF0);
            std::wstring text = message;
            // A message equal to the built-in default text is swapped for the one Text returns;
            // other errors are shown as the package wrote them.
            if (EqualsNoCase(text, texts::kNetFrameworkMissing.defaultText))
                text = Text(texts::kNetFrameworkMissing);
            return PromptFromWorker(PROMPT_OK_ONLY, text, SetupState.progressPageWnd);
        }
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            return IDOK;
        default:
            return 0;
    }
}
