// Stand-in for every program of the distribution and of the installed
// product: it appends its command line to the trace file named by VORL_TRACE
// and, depending on the name it was started under, does what the test needs
// of that program.
#include <windows.h>
#include <shlobj.h>

#include <string>

namespace {

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring NameOf(const std::wstring& path)
{
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

void Trace(const std::wstring& line)
{
    wchar_t file[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VORL_TRACE", file, MAX_PATH)) return;
    std::wstring text = line + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    // Several programs may append at once: retry while another holds the file.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(h);
            return;
        }
        Sleep(10);
    }
}

// The product's kernel package installs the product files into the folder
// that the setup recorded in its registry key.
void InstallPayload()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Pellwick\\Vorlane\\Vorlane_Setup", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    wchar_t target[MAX_PATH] = {};
    DWORD size = sizeof target - sizeof(wchar_t);
    LONG rc = RegQueryValueExW(key, L"path", nullptr, nullptr, reinterpret_cast<BYTE*>(target), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || !target[0]) return;
    SHCreateDirectoryExW(nullptr, target, nullptr);
    std::wstring payload = FolderOf(OwnPath()) + L"\\payload\\";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((payload + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CopyFileW((payload + data.cFileName).c_str(), (std::wstring(target) + L"\\" + data.cFileName).c_str(),
                  FALSE);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// The product's companion with a top-level window: it ends on the quit
// message (exit code 7), or, started " -deaf", lets it pass and runs on.
int RunWindowed(bool deaf)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"companion", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    Trace(window ? L"  window" : L"  no window");
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) return 1;
        if (got == 0) {
            Trace(deaf ? L"  quit ignored" : L"  quit");
            if (!deaf) return 7;
            continue;
        }
        DispatchMessageW(&msg);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    std::wstring self = OwnPath();
    std::wstring name = NameOf(self);
    std::wstring commandLine = GetCommandLineW();
    Trace(commandLine);
    if (name == L"vuninstall.exe") {
        std::wstring folder = FolderOf(self);
        Trace(L"  folder=" + folder);
        for (const wchar_t* file : {L"install.log", L"Tamberlin.dll"})
            Trace(std::wstring(L"  has ") + file + L"=" +
                  (GetFileAttributesW((folder + L"\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES ? L"1"
                                                                                                  : L"0"));
    }
    if (name == L"vorl_kernel.exe") InstallPayload();
    if (commandLine.find(L" -show") != std::wstring::npos) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        bool given = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
        Trace(given ? L"  show=" + std::to_wstring(startup.wShowWindow) : L"  show=default");
    }
    if (name == L"vrqi.exe") return RunWindowed(commandLine.find(L" -deaf") != std::wstring::npos);
    if (commandLine.find(L" -stay") != std::wstring::npos) Sleep(INFINITE);
    return 0;
}
