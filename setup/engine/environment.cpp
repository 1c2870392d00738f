/*
 * Probes the machine for an installation: administrator rights, processor type, Windows version,
 * .NET Framework versions and whether the installed Excel is 32-bit or 64-bit. Results are
 * returned, and some are also kept in SetupState as nativeX64, netVer and officeIs64.
 * DetectNativeX64 has to run before CheckWindowsVersion, which picks its Windows 7 test by that
 * flag. For .NET, EnumNetFrameworkKeys collects version texts, NetVersionFromList reduces them to
 * one key of netVersionMap, and DetectNetVersion stores it. For Excel, DetectOfficeBitness finds
 * the program through the registry and reads the machine type from its file header.
 */
#include "engine/engine.h"
#include "engine/texts.h"

#include <set>

namespace {
// Reads at most the given number of bytes; a longer value makes the query fail, so the result is
// false rather than a cut text. On false, out keeps its old content. A null name reads the key's
// default value, and REG_EXPAND_SZ texts come back with their variables unexpanded.
bool ReadRegString(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring& out, DWORD bytes)
{
    HKEY key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // One zeroed character more than the query may fill: 512 bytes give 257 characters. The
    // registry does not guarantee a terminator, and the assign below stops at the first zero.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    out.assign(buffer.data());
    return true;
}
}  // namespace

bool IsUserInAdminGroup()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_GROUPS) BYTE buffer[1024];
    DWORD size = 0;
    bool found = false;
    if (GetTokenInformation(token, TokenGroups, buffer, sizeof buffer, &size)) {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                     0, 0, &admins)) {
            auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer);
            for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
                found = EqualSid(groups->Groups[i].Sid, admins);
            FreeSid(admins);
        }
    }
    CloseHandle(token);
    return found;
}

// Elevation exists as a token property only from Windows Vista on, so older systems are judged by
// group membership instead. With user account control, an administrator's unelevated process gets
// false here.
bool IsRunAsAdmin()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&info);
#pragma GCC diagnostic pop
    // Major and minor are packed into one number: 6.0 gives 6 * 256 + 0 = 1536, while 5.1 gives
    // 1281 and takes the group test.
    if (info.dwMajorVersion * 256 + info.dwMinorVersion < 1536) return IsUserInAdminGroup();
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    size == sizeof elevation && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

void DetectNativeX64()
{
    SYSTEM_INFO info{};
    // The native variant reports the real processor even to a 32-bit process on 64-bit Windows,
    // where GetSystemInfo would report x86.
    GetNativeSystemInfo(&info);
    SetupState.nativeX64 = (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                            info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64)
                               ? 1
                               : 0;
}

std::wstring ReadWindowsVersionValue(const wchar_t* name)
{
    std::wstring value;
    if (!ReadRegString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion", name, value,
                       4098))
        return {};
    return value;
}

bool CheckWindowsVersion()
{
    auto refuse = [](int kind) {
        ShowPrompt(kind, Text(texts::kWindowsTooOld));
        return false;
    };
    double v = _wtof(ReadWindowsVersionValue(L"CurrentVersion").c_str());
    // The registry holds decimal texts such as "6.1"; compare in tenths.
    int tenths = static_cast<int>(v * 10 + 0.5);
    if (tenths < 61) return refuse(PROMPT_OK_ONLY);
    if (tenths == 61) {
        // Windows 7 needs its first service pack: the 64-bit branch recognises the release without
        // it by build 7600, the other one asks for the service pack's name.
        if (SetupState.nativeX64 == 1) {
            if (ReadWindowsVersionValue(L"CurrentBuildNumber") == L"7600") return refuse(PROMPT_OK_ONLY);
        } else if (ReadWindowsVersionValue(L"CSDVersion") != L"Service Pack 1") {
            return refuse(PROMPT_OK_ONLY);
        }
    } else if (tenths == 63) {
        std::wstring product = ReadWindowsVersionValue(L"ProductName");
        if (product.find(L"Windows Server 2012") != std::wstring::npos &&
            product.find(L"Windows Server 2012 R2") == std::wstring::npos)
            return refuse(PROMPT_OK_ONLY);
        if (product.find(L"Windows Server") != std::wstring::npos) {
            // The first 19 characters end with the year: "Windows Server 2016 Standard" is cut to
            // "Windows Server 2016", whose last four characters give 2016.
            std::wstring first = product.substr(0, 19);
            std::wstring year = first.size() >= 4 ? first.substr(first.size() - 4) : first;
            if (_wtoi(year.c_str()) < 2012) return refuse(PROMPT_CONFIRM);
        }
    }
    return true;
}

// Asks ntdll directly because GetVersionExW reports at most 6.2 to a program whose manifest does
// not declare support for newer systems. The module handle is borrowed, so it is not freed.
bool IsWindows10OrLater()
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    auto fn =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!fn) return false;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (fn(&info) != 0) return false;
    return info.dwMajorVersion >= 10;
}

namespace {
// Adds the Version value of each direct subkey that has one, such as Full below v4. Several
// subkeys can hold the same version; seen is shared with the caller, so a text enters the list
// once.
void GetNetFrameworkVersion(const std::wstring& keyPath, std::vector<std::wstring>& list,
                            std::set<std::wstring>& seen)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1024];
        DWORD len = 1024;
        if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::wstring value;
        if (!ReadRegString(HKEY_LOCAL_MACHINE, (keyPath + L"\\" + name).c_str(), L"Version", value, 512))
            continue;
        if (seen.insert(value).second) list.push_back(value);
    }
    RegCloseKey(key);
}
}  // namespace

// Returns whether a key of version 2 or higher exists, which can be true with an empty list:
// stopAtFirst leaves before anything is added, and a version 4 key may have no subkey with a
// Version value.
bool EnumNetFrameworkKeys(std::vector<std::wstring>& list, bool stopAtFirst)
{
    list.clear();
    const std::wstring ndp = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ndp.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::set<std::wstring> seen;
    bool any = false;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1024];
        DWORD len = 1024;
        if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::wstring lower = ToLower(name);
        size_t v = lower.find(L'v');
        if (v == std::wstring::npos) continue;
        wchar_t digit = v + 1 < lower.size() ? lower[v + 1] : L'\0';
        // The digit after the first "v" is the major version: "v3.5" gives 3. A name without a
        // digit there gives 0 and, like version 1, is ignored.
        int m = (digit >= L'0' && digit <= L'9') ? digit - L'0' : 0;
        if (m == 2 || m == 3) {
            any = true;
            if (stopAtFirst) break;
            // For versions 2 and 3 the key name itself is listed, with its "v"; from 4 on the
            // subkeys supply plain numbers. NetVersionFromList evens out the two forms.
            if (seen.insert(lower).second) list.push_back(lower);
        } else if (m >= 4) {
            any = true;
            if (stopAtFirst) break;
            GetNetFrameworkVersion(ndp + L"\\" + name, list, seen);
        }
    }
    RegCloseKey(key);
    return any;
}

// Strips a leading letter and keeps five characters, so "v3.5" becomes "3.5" and "4.8.04084"
// becomes "4.8.0". The last entry in text order is then matched against the map's keys, and the
// first key contained in it wins.
std::wstring NetVersionFromList(const std::vector<std::wstring>& list)
{
    std::set<std::wstring> normalised;
    for (const std::wstring& entry : list) {
        if (entry.empty()) continue;
        std::wstring rest = IsCharAlphaW(entry[0]) ? entry.substr(1) : entry;
        if (rest.size() > 5) rest.resize(5);
        if (!rest.empty()) normalised.insert(rest);
    }
    if (normalised.empty()) return {};
    const std::wstring& greatest = *normalised.rbegin();
    for (const auto& [key, value] : SetupState.netVersionMap)
        if (greatest.find(key) != std::wstring::npos) return key;
    // Without a match the map's first key is the answer, so netVersionMap must not be empty once
    // the list has yielded a version.
    return SetupState.netVersionMap.begin()->first;
}

bool DetectNetVersion()
{
    // Cleared first so that a failed detection leaves no earlier result; CheckNetFramework judges
    // by this field alone.
    SetupState.netVer.clear();
    std::vector<std::wstring> list;
    EnumNetFrameworkKeys(list, false);
    if (list.empty()) return false;
    SetupState.netVer = NetVersionFromList(list);
    return !SetupState.netVer.empty();
}

bool CheckNetFramework()
{
    DetectNetVersion();
    return !SetupState.netVer.empty();
}

// Returns true once the header could be read, even for a machine type it does not know; bits is
// then -1. On false, bits is 0.
bool GetExeMachineType(const std::wstring& path, int& bits)
{
    bits = 0;
    if (!FileExists(path)) return false;
    // By its ANSI path where the code page holds the name exactly; a name it
    // cannot hold is opened by its wide path rather than left undetected.
    std::string ansiPath = ToAnsiText(path);
    HANDLE file = !ansiPath.empty()
                      ? CreateFileA(ansiPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BYTE dos[64];
    DWORD read = 0;
    bool ok = ReadFile(file, dos, sizeof dos, &read, nullptr) && read == sizeof dos;
    WORD machine = 0;
    if (ok) {
        // In an executable the four bytes at offset 60 give the position of the PE signature.
        // Adding 4 skips that signature: a stored 128 leads to 132, where the 20-byte file header
        // starts with the machine type.
        LONG offset = *reinterpret_cast<LONG*>(dos + 60) + 4;
        BYTE header[20];
        ok = SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
             ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header;
        if (ok) machine = *reinterpret_cast<WORD*>(header);
    }
    CloseHandle(file);
    if (!ok) return false;
    bits = machine == 0x014C ? 32 : (machine == 0x0200 || machine == 0x8664) ? 64 : -1;
    return true;
}

bool GetExcelCurVer(int& number)
{
    std::wstring curVer;
    if (!ReadRegString(HKEY_CLASSES_ROOT, L"Excel.Application\\CurVer", nullptr, curVer, 512)) return false;
    // A name without a dot names no version.
    size_t dot = curVer.find_last_of(L'.');
    if (dot == std::wstring::npos) return false;
    // The number after the last dot is taken, so "Excel.Application.16" gives 16.
    number = static_cast<int>(wcstol(curVer.c_str() + dot + 1, nullptr, 10));
    return true;
}

bool GetExcelPath(std::wstring& folder)
{
    std::wstring path;
    if (!ReadRegString(HKEY_LOCAL_MACHINE,
                       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe", L"Path", path,
                       256) ||
        path.empty() || !IsDirectory(path))
        return false;
    folder = path;
    return true;
}

// On false, officeIs64 keeps its former value, so the return value has to be checked before the
// field is used.
bool DetectOfficeBitness()
{
    // The version is only asked for: a spreadsheet program without a
    // registered version counts as none.
    int version = 0;
    std::wstring folder;
    if (!GetExcelCurVer(version) || !GetExcelPath(folder)) return false;
    int bits = 0;
    if (!GetExeMachineType(Format(L"%ls\\excel.exe", folder.c_str()), bits)) return false;
    if (bits == 32)
        SetupState.officeIs64 = false;
    else if (bits == 64)
        SetupState.officeIs64 = true;
    else
        return false;
    return true;
}
