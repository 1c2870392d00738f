/*
 * Finds running programs, resolves their image paths and ends them. FindRunningProcess walks a
 * process snapshot and, once SetupState.targetDir is known, accepts a name only if its image lies
 * in the expected place or belongs to a copy of the same product. CloseHelperProcesses builds on
 * that search, whereas KillProcessesByName goes by the name alone. Process ids can be reused after
 * a process ends, so they are best used soon after the search.
 */
#include "engine/engine.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace {

// Swaps the device name for its drive letter: if C: maps to \Device\HarddiskVolume3, then
// \Device\HarddiskVolume3\a\b.exe becomes C:\a\b.exe. An empty result means that no drive was
// matched.
std::wstring DevicePathToDrivePath(const std::string& devicePath)
{
    char drives[kPathChars];
    DWORD n = GetLogicalDriveStringsA(kPathChars, drives);
    if (n == 0 || n > kPathChars) return {};
    // The buffer holds strings such as "C:\" one after another, ended by an empty one, hence the
    // step over each terminator.
    for (const char* drive = drives; *drive; drive += strlen(drive) + 1) {
        // QueryDosDevice wants "C:" without the trailing backslash.
        char letter[3] = {drive[0], drive[1], '\0'};
        char device[kPathChars];
        if (!QueryDosDeviceA(letter, device, kPathChars)) return {};
        size_t len = strlen(device);
        if (len && devicePath.size() >= len && _strnicmp(devicePath.c_str(), device, len) == 0) {
            std::string drivePath = std::string(letter) + devicePath.substr(len);
            int wn = MultiByteToWideChar(CP_ACP, 0, drivePath.c_str(), -1, nullptr, 0);
            std::wstring out(static_cast<size_t>(wn), L'\0');
            MultiByteToWideChar(CP_ACP, 0, drivePath.c_str(), -1, out.data(), wn);
            // With a length of -1 the converted count includes the terminator, which must not
            // become part of the string.
            out.resize(static_cast<size_t>(wn > 0 ? wn - 1 : 0));
            return out;
        }
    }
    return {};
}

bool SameProductCopy(const std::wstring& imagePath)
{
    // The copy's Setup.ini lies beside its program, whatever the case of the
    // program's name. Any other image has none: reading the program itself
    // as a Setup.ini would compare whatever its bytes happen to hold.
    size_t cut = imagePath.find_last_of(L'\\');
    if (cut == std::wstring::npos || !EqualsNoCase(imagePath.substr(cut + 1), L"vorl.exe")) return false;
    std::wstring ini = imagePath.substr(0, cut) + L"\\Setup.ini";
    // A missing file, section or key reads as an empty string.
    auto read = [&](const wchar_t* section, const wchar_t* key) {
        wchar_t buffer[kPathChars] = {};
        GetPrivateProfileStringW(section, key, L"", buffer, kPathChars, ini.c_str());
        return Trim(buffer);
    };
    // Both versions have B replaced by R before they are compared, so "B12" and "R12" count as the
    // same version.
    std::wstring version = ReplaceAll(read(L"MigrateCustomSettings", L"VERSION"), L"B", L"R");
    std::wstring language = read(L"RES", L"LANGUAGE");
    std::wstring product = read(L"SETUP", L"PRODUCTNAME");
    std::wstring ours = ReplaceAll(SetupState.migrateVersion, L"B", L"R");
    return EqualsNoCase(language, SetupState.languageRaw) && EqualsNoCase(version, ours) &&
           EqualsNoCase(product, SetupState.productName);
}

}  // namespace

std::wstring GetProcessImagePath(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    // Some processes refuse the fuller rights but still grant the limited one, which is enough to
    // query the image name.
    if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    std::wstring result;
    wchar_t full[32768];
    DWORD size = 32768;
    if (QueryFullProcessImageNameW(process, 0, full, &size)) {
        // On success size holds the length without the terminator.
        result.assign(full, size);
    } else {
        char device[kPathChars + 1];
        if (GetProcessImageFileNameA(process, device, kPathChars + 1)) result = DevicePathToDrivePath(device);
    }
    CloseHandle(process);
    return result;
}

// Returns the first matching process id, or 0 if there is none. A subFolder must start with a
// backslash, because it is appended directly to targetDir.
DWORD FindRunningProcess(const std::wstring& exeName, const wchar_t* subFolder)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        // Windows names are case-insensitive: VORL.EXE is the product too.
        if (!EqualsNoCase(entry.szExeFile, exeName)) continue;
        // Without a known install folder there is nothing to compare the path with, so the name
        // alone decides.
        if (SetupState.targetDir.empty()) {
            found = entry.th32ProcessID;
            break;
        }
        std::wstring expected = SetupState.targetDir + (subFolder ? subFolder : L"") + L"\\" + exeName;
        std::wstring image = GetProcessImagePath(entry.th32ProcessID);
        // A process whose path cannot be read is passed over rather than assumed to be the
        // product.
        if (image.empty()) continue;
        if (EqualsNoCase(expected, image) || SameProductCopy(image)) found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

namespace {
struct WindowSearch {
    DWORD pid;
    HWND found;
};
// Returning FALSE ends the enumeration, so the first window owned by the process is the one kept;
// found stays null if there is none.
BOOL CALLBACK MatchWindowOfProcess(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != search->pid) return TRUE;
    search->found = hwnd;
    return FALSE;
}
}  // namespace

HWND FindTopWindowOfProcess(DWORD pid)
{
    WindowSearch search{pid, nullptr};
    EnumWindows(&MatchWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The graceful flag affects only vrqi.exe; Lumbrey.exe is terminated either way.
void CloseHelperProcesses(bool graceful)
{
    DWORD pid = FindRunningProcess(L"vrqi.exe", L"\\plugins\\vrExperience.bundle\\contents\\modules");
    if (pid) {
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
        if (process) {
            if (graceful) {
                if (HWND window = FindTopWindowOfProcess(pid)) PostMessageW(window, WM_QUIT, 0, 0);
                // A process without a window also gets the six seconds before it is terminated.
                if (WaitForSingleObject(process, 6000) != WAIT_OBJECT_0) TerminateProcess(process, 0);
            } else {
                TerminateProcess(process, 0);
            }
            CloseHandle(process);
        }
    }
    pid = FindRunningProcess(L"Lumbrey.exe", nullptr);
    if (pid) {
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
        if (process) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    }
}

bool TerminateProcessById(DWORD pid)
{
    if (pid == 0) return false;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (!process) return false;
    bool ok = TerminateProcess(process, 0) != FALSE;
    // TerminateProcess only starts the termination, so this waits up to five seconds for the
    // process to go. The outcome of the wait does not alter the result.
    if (ok) WaitForSingleObject(process, 5000);
    CloseHandle(process);
    return ok;
}

// Ends processes of this name in any folder, stopping at the first that cannot be opened or
// terminated. No match at all counts as success.
bool KillProcessesByName(const std::wstring& exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool all = true;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && all;
         more = Process32NextW(snapshot, &entry)) {
        if (!EqualsNoCase(entry.szExeFile, exeName)) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        all = process && TerminateProcess(process, 0);
        if (process) CloseHandle(process);
    }
    CloseHandle(snapshot);
    return all;
}
