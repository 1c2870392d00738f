// Test driver: starts a program, answers the prompt boxes it (or anything
// else on the desktop) opens by clicking their buttons, records each prompt,
// and ends with the program's exit code.
//
//   drive.exe [--answers ok,cancel,force,...] [--log FILE] [--hold-mutex NAME]
//             [--spawn COMMAND]... [--timeout SECONDS] --command-file FILE
//
// The driven command line is the UTF-8 content of FILE, used exactly as
// written (the way a user would type it).
//
// Each prompt takes the next answer; a prompt without an answer left is
// cancelled and recorded as unexpected. Programs started with --spawn are
// recorded as ended or still running, and then ended, when the driven
// program has ended.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kText = 3016, kTitle = 3018, kForce = 3015;

std::vector<std::wstring> g_answers;
size_t g_next = 0;
std::wstring g_log;
std::set<HWND> g_seen;

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void Log(const std::wstring& line)
{
    if (g_log.empty()) return;
    HANDLE h =
        CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string bytes = Utf8(line + L"\n");
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::wstring ControlText(HWND dialog, int id)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(dialog, id, text, 4096);
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\n')
            out += L"\\n";
        else if (*p == L'\t')
            out += L"\\t";
        else if (*p != L'\r')
            out += *p;
    }
    return out;
}

bool Visible(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
}

BOOL CALLBACK Answer(HWND hwnd, LPARAM)
{
    if (!GetDlgItem(hwnd, kText) || !GetDlgItem(hwnd, kTitle) || !IsWindowVisible(hwnd)) return TRUE;
    if (g_seen.count(hwnd)) return TRUE;
    g_seen.insert(hwnd);
    std::wstring buttons;
    if (Visible(hwnd, IDOK)) buttons += ControlText(hwnd, IDOK);
    if (Visible(hwnd, kForce)) buttons += L"|" + ControlText(hwnd, kForce);
    if (Visible(hwnd, IDCANCEL)) buttons += L"|" + ControlText(hwnd, IDCANCEL);
    std::wstring answer = g_next < g_answers.size() ? g_answers[g_next++] : L"unexpected";
    Log(L"PROMPT\t" + ControlText(hwnd, kTitle) + L"\t" + ControlText(hwnd, kText) + L"\t" + buttons + L"\t" +
        answer);
    int id = answer == L"ok" ? IDOK : answer == L"force" ? kForce : IDCANCEL;
    PostMessageW(GetDlgItem(hwnd, id), BM_CLICK, 0, 0);
    return TRUE;
}

std::wstring ReadCommandFile(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(file);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

HANDLE Start(const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> spawn;
    std::wstring mutexName;
    std::wstring commandFile;
    DWORD timeout = 120;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (i + 1 >= argc) return 98;
        std::wstring value = argv[++i];
        if (arg == L"--answers") {
            for (size_t start = 0; start <= value.size();) {
                size_t comma = value.find(L',', start);
                if (comma == std::wstring::npos) comma = value.size();
                if (comma > start) g_answers.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (arg == L"--log")
            g_log = value;
        else if (arg == L"--hold-mutex")
            mutexName = value;
        else if (arg == L"--spawn")
            spawn.push_back(value);
        else if (arg == L"--timeout")
            timeout = static_cast<DWORD>(_wtoi(value.c_str()));
        else if (arg == L"--command-file")
            commandFile = value;
        else
            return 98;
    }
    std::wstring commandLine = ReadCommandFile(commandFile);
    if (commandLine.empty()) return 98;

    HANDLE held = mutexName.empty() ? nullptr : CreateMutexW(nullptr, TRUE, mutexName.c_str());
    std::vector<std::pair<std::wstring, HANDLE>> spawned;
    for (const std::wstring& command : spawn)
        if (HANDLE h = Start(command)) spawned.emplace_back(command, h);
    if (!spawned.empty()) Sleep(500);

    HANDLE child = Start(commandLine);
    if (!child) return 97;
    DWORD waited = 0;
    int code = 96;
    for (;;) {
        EnumWindows(&Answer, 0);
        if (WaitForSingleObject(child, 100) == WAIT_OBJECT_0) {
            DWORD exit = 0;
            GetExitCodeProcess(child, &exit);
            code = static_cast<int>(exit);
            break;
        }
        waited += 100;
        if (waited > timeout * 1000) {
            Log(L"TIMEOUT");
            TerminateProcess(child, 95);
            code = 95;
            break;
        }
    }
    CloseHandle(child);
    for (auto& [command, h] : spawned) {
        bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
        Log(L"SPAWNED\t" + command + L"\t" + (ended ? L"ended" : L"running"));
        TerminateProcess(h, 0);
        CloseHandle(h);
    }
    if (held) CloseHandle(held);
    return code;
}
