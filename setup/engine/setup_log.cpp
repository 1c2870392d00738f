/*
 * Settles prompts, keeps the last step failure and writes the setup log. The prompt functions meet
 * in RunPrompt, which calls the installed window handler, or UnattendedAnswer when nobody is there
 * or no handler is set. The unattended flag and the handler must therefore be set before the first
 * prompt.
 */
#include "engine/engine.h"

namespace {
std::wstring g_stepFailure;
bool g_unattended = false;
EngineWindows g_windows;
}  // namespace

void SetUnattended(bool unattended)
{
    g_unattended = unattended;
}
bool Unattended()
{
    return g_unattended;
}

// A plain notice returns IDOK; any other kind, or a retry, returns IDCANCEL. Line breaks become
// blanks to keep the entry on one log line.
int UnattendedAnswer(int kind, const std::wstring& text, bool retry, int* outcome)
{
    // Nobody is there to consent: a question gets Cancel, a notice its only
    // button. The text goes to the log at once, not after a click that never comes.
    bool question = retry || kind != PROMPT_OK_ONLY;
    WriteSetupLog(
        (question ? L"question answered Cancel, nobody to ask: " : L"notice, nobody to show it to: ") +
        ReplaceAll(text, L"\n", L" "));
    if (outcome) *outcome = 0;  // the retry question's Cancel
    return question ? IDCANCEL : IDOK;
}

void SetEngineWindows(const EngineWindows& windows)
{
    g_windows = windows;
}
const EngineWindows& InstalledEngineWindows()
{
    return g_windows;
}

namespace {
int RunPrompt(int kind, const std::wstring& text, HWND page, bool retry, int* outcome)
{
    if (Unattended() || !g_windows.prompt) return UnattendedAnswer(kind, text, retry, outcome);
    return g_windows.prompt(kind, text, page, retry, outcome);
}
}  // namespace

int ShowPrompt(int kind, const std::wstring& text)
{
    return RunPrompt(kind, text, nullptr, false, nullptr);
}

int PromptFromWorker(int kind, const std::wstring& text, HWND page)
{
    // The opened and closed messages frame the prompt even when it is answered unattended.
    if (page) PostMessageW(page, WM_PROMPT_OPENED, 0, 0);
    int result = RunPrompt(kind, text, page, false, nullptr);
    if (page) PostMessageW(page, WM_PROMPT_CLOSED, 0, 0);
    return result;
}

int ShowRetryPrompt(const std::wstring& text)
{
    // Stays -1 if the handler sets nothing; the unattended answer is 0.
    int outcome = -1;
    RunPrompt(PROMPT_OK_CANCEL, text, nullptr, true, &outcome);
    return outcome;
}

void SetStepFailure(const std::wstring& reason)
{
    g_stepFailure = reason;
}
const std::wstring& StepFailure()
{
    return g_stepFailure;
}

std::wstring SetupLogPath()
{
    wchar_t temp[kPathChars + 1] = {};
    DWORD n = GetTempPathW(kPathChars + 1, temp);
    // A result above 260 means that the path did not fit. The folder ends in a backslash, so the
    // name follows directly.
    if (n == 0 || n > static_cast<DWORD>(kPathChars)) return {};
    return std::wstring(temp) + L"VorlInstaller.log";
}

// Logging is best effort: without a path or an open file the line is dropped silently.
void WriteSetupLog(const std::wstring& line)
{
    std::wstring path = SetupLogPath();
    if (path.empty()) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string text =
        ToUtf8(Format(L"%04u-%02u-%02u %02u:%02u:%02u [%lu] %ls\r\n", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId(), line.c_str()));
    // Append access puts each line at the end of the file, also while another process has it open.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}
