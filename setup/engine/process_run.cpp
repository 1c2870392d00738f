/*
 * Runs a child program to its end and supplies the system folder path from which callers build
 * program names. StartAndWait blocks its thread and does not read the exit code, so true says only
 * that the program started and has ended.
 */
#include "engine/process_run.h"

#include "engine/engine.h"

#include <vector>

std::wstring SystemFolder()
{
    wchar_t folder[kPathChars] = {};
    UINT n = GetSystemDirectoryW(folder, kPathChars);
    // On a short buffer the call returns the size needed instead of a length, so n is checked
    // against both limits.
    return n && n < static_cast<UINT>(kPathChars) ? std::wstring(folder, n) : std::wstring();
}

bool StartAndWait(const wchar_t* application, const std::wstring& commandLine, size_t bufferChars,
                  bool hidden)
{
    if (commandLine.size() + 1 > bufferChars) {
        SetStepFailure(Format(L"the command line %ls is longer than %u characters", commandLine.c_str(),
                              static_cast<unsigned>(bufferChars - 1)));
        return false;
    }
    // CreateProcessW may write to the command line, so it gets a mutable copy; the zero fill
    // supplies the terminator.
    std::vector<wchar_t> buffer(bufferChars, L'\0');
    commandLine.copy(buffer.data(), commandLine.size());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (hidden) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        SetStepFailure(Format(L"%ls could not be started (error %lu)", commandLine.c_str(), GetLastError()));
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
