/*
 * Registers libraries, runs helper programs and checks that required system files exist. The two
 * run functions pass their command lines to StartAndWait and return 1 or 0, while the Show
 * functions put the failures before the user. CheckDependsDll looks for the files listed in
 * SetupState and reports the first one missing.
 */
#include "engine/engine.h"
#include "engine/process_run.h"
#include "engine/texts.h"

#include <wow64apiset.h>

// A missing library counts as done. Otherwise 1 means that regsvr32 ran to its end, not that the
// registration worked.
int RegisterServer(const std::wstring& libraryPath)
{
    if (!FileExists(libraryPath)) return 1;
    std::wstring program = SystemFolder() + L"\\regsvr32.exe";
    std::wstring commandLine = L"regsvr32 \"" + libraryPath + L"\" -s";
    return StartAndWait(program.c_str(), commandLine, kPathChars, false) ? 1 : 0;
}

int RunAndWait(const std::wstring& program, const std::wstring& arguments)
{
    if (!FileExists(program)) return 1;
    // With no application given, Windows takes the program from the command line, so the quotes
    // keep a path with spaces whole. The arguments must bring their own leading space.
    return StartAndWait(nullptr, L"\"" + program + L"\"" + arguments, kPathChars, true) ? 1 : 0;
}

void ShowInstallFailed(const std::wstring& file, HWND page)
{
    PromptFromWorker(PROMPT_OK_ONLY, Format(L"%ls %ls", file.c_str(), Text(texts::kInstallFailed).c_str()),
                     page);
}

void ShowRegisterFailed(const std::wstring& file, HWND page)
{
    PromptFromWorker(PROMPT_CONFIRM, Format(L"%ls,%ls", file.c_str(), Text(texts::kRegisterFailed).c_str()),
                     page);
}

void ShowSystemFilesMissing(const std::wstring& file)
{
    std::wstring format = Text(texts::kSystemFilesMissing);
    // The text comes from the resource library: use it as a format only when
    // it holds exactly the one %s it is made for.
    std::wstring text = ReplaceAll(format, L"%s", file);
    ShowPrompt(PROMPT_CONFIRM, text);
}

int CheckDependsDll()
{
    int result = 1;
    PVOID redirection = nullptr;
    // A 32-bit process on 64-bit Windows would otherwise look in SysWOW64 instead of System32. If
    // redirection cannot be turned off, the check is skipped and passes.
    if (!Wow64DisableWow64FsRedirection(&redirection)) return 1;
    std::wstring system = SystemFolder();
    std::wstring rest = SetupState.dependsDllList;
    std::wstring missing;
    // "a.dll;b.dll" checks a.dll, then takes b.dll as the last name because no separator is left.
    while (!rest.empty()) {
        std::wstring path = system + L"\\";
        size_t sep = rest.find(L';');
        if (sep == std::wstring::npos || sep == 0) {
            path += rest;
            if (!FileExists(path)) {
                result = 0;
                missing = rest;
            }
            break;
        }
        std::wstring name = rest.substr(0, sep);
        path += name;
        rest = rest.substr(sep + 1);
        if (!FileExists(path)) {
            result = 0;
            missing = name;
            break;
        }
    }
    // Redirection is off for the whole thread, so the loop leaves by break, not return, and the
    // prompt comes only after this line.
    Wow64RevertWow64FsRedirection(redirection);
    if (result == 0) {
        SetStepFailure(L"the system file " + missing + L" is missing");
        ShowSystemFilesMissing(missing);
    }
    return result;
}
