// Reads back what the setup left, for the tests: registry values (the
// 32-bit view, as the setup sees it), shell links, Windows Installer
// products. One line per finding, tab-separated.
//
//   probe.exe reg HKLM|HKCU PATH | lnk FILE | msi PRODUCTCODE | del HKLM|HKCU PATH  [-- more...]
#include <windows.h>
#include <msi.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kExitBadArguments = 2;

// Converts in two passes: the first call, given no buffer, returns the byte count, and the second
// fills a string of exactly that size. The explicit length keeps the terminating null out of the
// output.
void Print(const std::wstring& line)
{
    std::wstring text = line + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    fwrite(bytes.data(), 1, bytes.size(), stdout);
}

HKEY Root(const std::wstring& name)
{
    // A name other than HKCU, misspelt ones included, selects HKEY_LOCAL_MACHINE.
    return name == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

void Registry(const std::wstring& root, const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Print(L"reg\t" + path + L"\t(missing)");
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        // The call overwrites both lengths with what it found, so they are set back to the full
        // capacity on each pass.
        DWORD nameLength = 512;
        BYTE data[8192];
        // Two bytes are held back for the terminator written below, since registry strings need
        // not be stored with one. A value of 8190 bytes still leaves data[8190] and data[8191]
        // free.
        DWORD size = sizeof data - 2;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::wstring value;
        if (type == REG_DWORD)
            value = std::to_wstring(*reinterpret_cast<DWORD*>(data));
        else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            data[size] = 0;
            data[size + 1] = 0;
            value = reinterpret_cast<wchar_t*>(data);
        }
        Print(L"reg\t" + path + L"\t" + name + L"\t" + (type == REG_DWORD ? L"dword" : L"sz") + L"\t" +
              value);
    }
    RegCloseKey(key);
}

void Link(const std::wstring& file)
{
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    std::wstring line = L"lnk\t" + file;
    // Each call relies on the pointer the one before it produced, so the chain stops at the first
    // failure. Both pointers start as null, which lets the releases below cope with a chain that
    // stopped halfway.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = {}, arguments[1024] = {}, folder[MAX_PATH] = {};
        // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, 1024);
        link->GetWorkingDirectory(folder, MAX_PATH);
        line += std::wstring(L"\t") + target + L"\t" + arguments + L"\t" + folder;
    } else {
        line += L"\t(unreadable)";
    }
    if (persist) persist->Release();
    if (link) link->Release();
    Print(line);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    CoInitialize(nullptr);
    // The header does not advance i; each command steps over its own words. For "reg HKCU Key --
    // lnk a.lnk" i goes 1, 4, 5, 7 and the loop ends.
    for (int i = 1; i < argc;) {
        std::wstring command = argv[i];
        if (command == L"--") {
            ++i;
        } else if (command == L"reg" && i + 2 < argc) {
            Registry(argv[i + 1], argv[i + 2]);
            i += 3;
        } else if (command == L"del" && i + 2 < argc) {
            // The result is ignored and nothing is printed, so deleting a key that is not there is
            // no error.
            RegDeleteTreeW(Root(argv[i + 1]), argv[i + 2]);
            i += 3;
        } else if (command == L"lnk" && i + 1 < argc) {
            Link(argv[i + 1]);
            i += 2;
        } else if (command == L"msi" && i + 1 < argc) {
            // The state is printed as its INSTALLSTATE number, for example 5 for an installed
            // product and -1 for an unknown one.
            Print(std::wstring(L"msi\t") + argv[i + 1] + L"\t" +
                  std::to_wstring(MsiQueryProductStateW(argv[i + 1])));
            i += 2;
        } else {
            return kExitBadArguments;
        }
    }
    CoUninitialize();
    return 0;
}
