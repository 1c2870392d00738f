// A library planted beside the setup program under the name of a system
// library: when anything loads it, it says so in the trace file.
#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t trace[MAX_PATH] = {}, path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VORL_TRACE", trace, MAX_PATH)) return TRUE;
    GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring line = std::wstring(L"PLANTED ") + path + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n, nullptr,
                        nullptr);
    HANDLE file = CreateFileW(trace, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
