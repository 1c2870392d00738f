/*
 * Starts the setup's helper programs, waits for them and reduces the outcome to 1 or 0. The public
 * runners differ in their fixed arguments and in whether the program is hidden, and most pass
 * through RunProgram, which tells the page when a step begins and ends. RunWithProperties instead
 * builds a command line from SetupState and posts no step messages. Missing files and refused
 * values leave their reason in SetStepFailure before 0 is returned.
 */
#include "engine/engine.h"
#include "engine/process_run.h"
#include "engine/texts.h"

namespace {

// The arguments are joined straight to the closing quote of the path, so they must start with a
// blank: L" -q" after C:\d\a.exe gives "C:\d\a.exe" -q. With a page, the begin message is posted
// before the file check, and the end message only after a successful run.
int RunProgram(const std::wstring& path, const std::wstring& arguments, bool hidden, HWND page,
               HWND promptWindow)
{
    if (page) PostMessageW(page, WM_INSTALL_STEP_BEGIN, 0, 0);
    if (!FileExists(path)) {
        SetStepFailure(path + L" does not exist");
        PromptFromWorker(PROMPT_OK_ONLY, FileMissingText(path), page ? page : promptWindow);
        return 0;
    }
    if (!StartAndWait(nullptr, L"\"" + path + L"\"" + arguments, kPathChars, hidden)) return 0;
    if (page) PostMessageW(page, WM_INSTALL_STEP_END, 0, 0);
    return 1;
}

}  // namespace

std::wstring FileMissingText(const std::wstring& path)
{
    return ReplaceAll(Text(texts::kFileMissing), L"%s", path);
}

bool CheckReadableFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Read at once, before another call can replace it. An error other than "not found", such as
    // access denied, falls through to the "cannot be read" branch, as does a folder.
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        SetStepFailure(path + L" does not exist");
        ShowPrompt(PROMPT_OK_ONLY, FileMissingText(path));
        return false;
    }
    HANDLE file = error || (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // There, but not to be read: saying it is missing would send the
        // administrator looking for the wrong fault.
        SetStepFailure(path + L" cannot be read");
        ShowPrompt(PROMPT_OK_ONLY, Format(L"File :'%ls' cannot be read!", path.c_str()));
        return false;
    }
    CloseHandle(file);
    return true;
}

int RunPackageProgram(const std::wstring& path, HWND page, HWND promptWindow)
{
    return RunProgram(path, L" -passive -norestart", false, page, promptWindow);
}

int RunPrerequisite(const std::wstring& path, HWND page)
{
    return RunProgram(path, L" -q -norestart", true, page, nullptr);
}

int RunProgramWithArgs(const std::wstring& path, const std::wstring& arguments, HWND page, HWND promptWindow)
{
    return RunProgram(path, arguments, false, page, promptWindow);
}

int RunHiddenWithArgs(const std::wstring& path, const std::wstring& arguments, HWND page)
{
    return RunProgram(path, arguments, true, page, nullptr);
}

// An empty result means refusal, since a built line begins with a quote. Language zh_cn becomes
// lang=zh-cn. Quoted values may hold blanks but no quote.
std::wstring BuildPropertyCommandLine(const std::wstring& program)
{
    std::wstring dir = SetupState.targetDir;
    std::wstring keyWord = ProductKeyWord();
    const std::wstring* quoted[] = {&dir, &SetupState.productName, &SetupState.companyName, &keyWord};
    for (const std::wstring* value : quoted)
        if (value->find(L'"') != std::wstring::npos) return {};
    // The unquoted values come from Setup.ini as well: a blank or a quote in
    // them would add arguments of its own.
    std::wstring lang = ReplaceAll(SetupState.language, L"_", L"-");
    for (const std::wstring* value : {&lang, &SetupState.version})
        if (value->find_first_of(L" \t\"") != std::wstring::npos) return {};
    return L"\"" + program + L"\"" + L" lang=" + lang + L" TARGETDIR=\"" + dir + L"\"" + L" PRODUCTNAME=\"" +
           SetupState.productName + L"\"" + L" VERSION=" + SetupState.version +
           (SetupState.wow64 != 0 ? L" PLATFORM=x64" : L" PLATFORM=x86") + L" NUM=" +
           Format(L"%d", SetupState.num) +
           (SetupState.classic != 0 ? L" WorkspaceName=0" : L" WorkspaceName=1") + L" COMPANYNAME=\"" +
           SetupState.companyName + L"\"" + L" PRODUCTREG=\"" + keyWord + L"\"" + L" -q";
}

int RunWithProperties(const std::wstring& program, HWND page)
{
    // A trailing backslash would escape the closing quote of TARGETDIR="..." and pull the
    // following arguments into the folder name. The shortened folder stays in SetupState.
    while (!SetupState.targetDir.empty() && SetupState.targetDir.back() == L'\\')
        SetupState.targetDir.pop_back();
    if (!FileExists(program)) {
        SetStepFailure(program + L" does not exist");
        PromptFromWorker(PROMPT_OK_ONLY, FileMissingText(program), page);
        return 0;
    }
    std::wstring commandLine = BuildPropertyCommandLine(program);
    if (commandLine.empty()) {
        SetStepFailure(L"a value for " + program + L" holds a quote or a blank where none may stand");
        return 0;
    }
    return StartAndWait(nullptr, commandLine, 1024, true) ? 1 : 0;
}
