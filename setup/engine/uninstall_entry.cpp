/*
 * Enters the product in the registry's uninstall key, creates its shortcuts and records both in
 * install.log. RegisterUninstallEntry drives the work: it writes the values, logs them, and then
 * has MakeShortcut build each link, which logs a link only once it is saved. WriteInstallLog opens
 * and closes the log for each record and reports no failure, so a log that cannot be written does
 * not stop the installation. The target folder, product name and other fields of SetupState must
 * be filled in before.
 */
#include "engine/engine.h"
#include "engine/texts.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <share.h>
#include <sys/stat.h>
#include <shlobj.h>
#include <shobjidl.h>

// Converts only when the thread's code page holds the text exactly; otherwise the result is empty,
// which sends WriteInstallLog to the wide path. The first call measures and checks for loss, the
// second converts.
std::string ToAnsiText(const std::wstring& text)
{
    if (text.empty()) return {};
    int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a similar letter could be put in silently, such as A for an A
    // with a macron, and the path would name another folder. With the flag such a letter sets
    // lossy.
    int n = WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr,
                                &lossy);
    if (n <= 0) {
        // A UTF-8 code page takes no such flags, and holds every character.
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER)
            return WideToCodePage(text, CP_THREAD_ACP);
        return {};
    }
    if (lossy) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Does not itself move to the end: the caller must seek before it writes. Other handles may stay
// open on the file, as sharing is not denied.
int OpenForAppend(const std::string& ansiPath, int openFlags, int permission)
{
    if (ansiPath.empty()) return -1;
    return _sopen(ansiPath.c_str(), openFlags, _SH_DENYNO, permission);
}

void WriteInstallLog(const std::wstring& record)
{
    // Shared file format with the uninstaller: ANSI, each record on disk is
    // CR CR LF followed by the text (a CR LF record written in text mode).
    try {
        // The log is opened by its ANSI path, which the uninstaller reads it by.
        // A folder name the code page cannot hold exactly (or an ANSI form too
        // long to open) must not cost the log, which lists what to remove: such
        // a log is opened by its wide path instead.
        const std::wstring widePath = SetupState.targetDir + L"\\install.log";
        const int flags = _O_CREAT | _O_RDWR | _O_TEXT;
        std::string path = ToAnsiText(widePath);
        // The byte length of the ANSI form decides, which on a multi-byte code page can exceed the
        // number of characters.
        int file = !path.empty() && path.size() < static_cast<size_t>(kPathChars)
                       ? OpenForAppend(path, flags, _S_IREAD | _S_IWRITE)
                       : _wsopen(widePath.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (file < 0) return;
        std::wstring composed = L"\r\n" + record;
        // The limit includes the leading CR LF: a record of 300 characters makes 302 and is cut to
        // 259, which keeps its first 257. The bytes are limited again below, since one character
        // may take several.
        if (composed.size() > 259) composed.resize(259);
        std::string bytes = WideToCodePage(composed, CP_ACP);
        if (bytes.size() > 259) bytes.resize(259);
        // The file is opened without an append flag, so this seek is what keeps earlier records
        // from being overwritten.
        if (_lseek(file, 0, SEEK_END) >= 0) _write(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        _close(file);
    } catch (...) {
    }
}

namespace {

// An unknown kind gives false, and MakeShortcut then creates nothing and returns 0.
bool FolderOfKind(int kind, std::wstring& folder)
{
    switch (kind) {
        case 0:
            return GetCommonDesktopFolder(folder);
        case 26:
            return GetQuickLaunchFolder(folder);
        case 2:
            return GetCommonProgramsFolder(folder);
        default:
            return false;
    }
}

// Returns 1 only when the link was saved. A null subFolder puts a link of kind 2 directly into the
// product's folder, and null arguments leave the link's arguments unset.
int MakeShortcut(const std::wstring* subFolder, const std::wstring& name, const std::wstring& target,
                 const std::wstring* arguments, int kind)
{
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A failed call must not be balanced by CoUninitialize, hence the early return. It also fails
    // on a thread that already joined the multithreaded apartment.
    if (FAILED(init)) return 0;
    int result = 0;
    IMalloc* allocator = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && FolderOfKind(kind, folder)) {
        std::wstring link = folder + L"\\";
        if (kind == 2) {
            link += SetupState.productName + L"\\";
            if (subFolder) link += *subFolder + L"\\";
            CreateDirectoryTree(link);
        }
        link += name + L".lnk";
        IShellLinkW* shellLink = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&shellLink)))) {
            IPersistFile* file = nullptr;
            // The first call that fails skips the rest, so file stays null unless the interface
            // was obtained.
            if (SUCCEEDED(shellLink->SetPath(target.c_str())) &&
                (!arguments || SUCCEEDED(shellLink->SetArguments(arguments->c_str()))) &&
                SUCCEEDED(shellLink->SetWorkingDirectory(SetupState.targetDir.c_str())) &&
                SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                SUCCEEDED(file->Save(link.c_str(), TRUE))) {
                WriteInstallLog(L"CreateShortCut: out: \"" + link + L"\", in: \"" + target +
                                L" \", icon: ,0, sw=0, hk=0");
                result = 1;
            }
            if (file) file->Release();
            shellLink->Release();
        }
    }
    // COM objects are released before CoUninitialize, which may unload the libraries that hold
    // their code.
    if (allocator) allocator->Release();
    CoUninitialize();
    return result;
}

}  // namespace

int CreateShortcut(const std::wstring& subFolder, const std::wstring& name, const std::wstring& target,
                   const std::wstring& arguments, int folderKind)
{
    return MakeShortcut(&subFolder, name, target, &arguments, folderKind);
}

int CreateShortcutIn(const std::wstring& name, const std::wstring& target, int folderKind)
{
    return MakeShortcut(nullptr, name, target, nullptr, folderKind);
}

// When the key can be neither opened nor created, the user is told and the function ends: no
// values, records or shortcuts are made.
void RegisterUninstallEntry(HWND page)
{
    std::wstring keyPath = UninstallKeyPath(SetupState.beta == 1);
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kRegistryCreateFailed), page);
        return;
    }
    const std::wstring& dir = SetupState.targetDir;
    std::wstring suffix = Text(texts::kUninstallNameSuffix);
    std::wstring displayName = SetupState.productName;
    // The beta mark hangs on the suffix: product P with suffix S gives "P - S beta" in a beta, but
    // an empty suffix leaves plain P.
    if (!suffix.empty()) displayName += L" - " + suffix + (SetupState.beta == 1 ? L" beta" : L"");
    struct Value {
        const wchar_t* name;
        std::wstring value;
        std::wstring record;  // what install.log states, when it is not the value
    };
    std::wstring uninstaller = dir + L"\\setup.exe";
    const Value values[] = {
        {L"InstallLocation", dir, {}},
        {L"DisplayName", displayName, SetupState.productName},
        {L"DisplayIcon", dir + L"\\vorl.exe", {}},
        // Quoted in the registry: the folder usually holds blanks, and an
        // unquoted command line would let Windows try "C:\Program.exe" and
        // the like first. The record keeps the bare path: readers of
        // "name"="value" records take the first quote after "=" as the
        // value's end, and quotes inside would cut it to nothing.
        {L"UninstallString", L"\"" + uninstaller + L"\"", uninstaller},
        {L"Platform", SetupState.wow64 != 0 ? L"x64" : L"x86", {}},
        {L"Publisher", Text(texts::kCompanyName), {}},
        {L"HelpLink", Text(texts::kCompanyUrl), {}},
    };
    // The size is in bytes and counts the terminator: "x64" takes (3 + 1) * 2 = 8.
    for (const Value& v : values)
        RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.value.c_str()),
                       static_cast<DWORD>((v.value.size() + 1) * sizeof(wchar_t)));
    std::wstring logKey = L"\"HKEY_LOCAL_MACHINE\\" + keyPath + L"\"";
    // An empty record means the log states the registry value itself; DisplayName and
    // UninstallString state their own text instead.
    for (const Value& v : values)
        WriteInstallLog(L"WriteRegStr: " + logKey + L" \"" + v.name + L"\"=\"" +
                        (v.record.empty() ? v.value : v.record) + L"\"");
    // The number is logged in hexadecimal, so 86 appears as 56.
    WriteInstallLog(L"WriteRegDWORD: " + logKey + L" \"Version\"=\"" + Format(L"%x", 86) + L"\"");
    RegCloseKey(key);

    // The desktop is shared with other products, so the name itself carries the beta mark there;
    // the link in the programs folder keeps the plain product name.
    std::wstring desktopName = SetupState.productName + (SetupState.beta == 1 ? L" beta" : L"");
    CreateShortcutIn(desktopName, dir + L"\\vorl.exe", 0);
    CreateShortcutIn(SetupState.productName, dir + L"\\vorl.exe", 2);
    CreateShortcutIn(Text(texts::kUninstallShortcut), dir + L"\\setup.exe", 2);
    CreateShortcutIn(Text(texts::kOleConverterName), dir + L"\\Dallow.exe", 2);
    CreateShortcutIn(Text(texts::kPaletteImportToolName), dir + L"\\Ferrand.exe", 2);
    CreateShortcutIn(Text(texts::kSignatureToolName), dir + L"\\Mossel.exe", 2);
    // The language is passed with hyphens: en_US becomes en-US.
    std::wstring migrateArgs =
        Format(L"/company '%ls' /product '%ls' /language '%ls' /version '%ls'",
               SetupState.companyName.c_str(), SetupState.productId.c_str(),
               ReplaceAll(SetupState.language, L"_", L"-").c_str(), SetupState.migrateVersion.c_str());
    CreateShortcut(SetupState.migrateFolderName, SetupState.migratePrevious, dir + L"\\Quillet.exe",
                   migrateArgs, 2);
    // Export and import start the same program; only the argument, /e or /i, tells them apart.
    CreateShortcut(SetupState.migrateFolderName, SetupState.migrateExport, dir + L"\\Quillon.exe", L"/e", 2);
    CreateShortcut(SetupState.migrateFolderName, SetupState.migrateImport, dir + L"\\Quillon.exe", L"/i", 2);
    CreateShortcut(SetupState.migrateFolderName, SetupState.migrateReset, dir + L"\\Quillard.exe", L"", 2);

    // These two records enter VUninstall in the log, the file that UninstallProduct later copies
    // from the target folder. The size in the second is fixed text, not measured.
    WriteInstallLog(L"File: overwriteflag=4, allowskipfilesflag=0, name=\"VUninstall\"");
    WriteInstallLog(L"File: wrote 341000 to \"" + dir + L"\\VUninstall\"");
}
