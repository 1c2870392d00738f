/*
 * Writes the product's and the setup's own registry keys and reads back what an earlier
 * installation left there. The results go to SetupState: ReadInstalledProduct fills the installed
 * flag, the platform and the target folder, and the write functions take the folder, language and
 * versions from it. The target folder must therefore be settled before WriteSetupRegistry or
 * WriteProductRegistry runs. Keys that cannot be created, and a Windows version key that cannot be
 * opened, are reported by a prompt.
 */
#include "engine/engine.h"
#include "engine/texts.h"

namespace {
void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and includes the terminator: "x86" takes (3 + 1) * 2 = 8.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}
void SetDword(HKEY key, const wchar_t* name, int value)
{
    DWORD v = static_cast<DWORD>(value);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}
// Falls back to creating the key with read and write access when it is absent or refuses full
// access. On success the caller must close the key.
bool OpenOrCreate(HKEY root, const std::wstring& path, HKEY& key)
{
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) return true;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                           nullptr, &key, nullptr) == ERROR_SUCCESS;
}
}  // namespace

std::wstring ProductKeyWord()
{
    std::wstring word = Trim(Text(texts::kProductName));
    return word.empty() ? std::wstring(L"Vorlane") : word;
}

void WriteSetupRegistry()
{
    // Set before the path is built, because the path uses it twice: company C and word P give
    // SOFTWARE\C\P\P_Setup\.
    SetupState.productId = ProductKeyWord();
    std::wstring path = L"SOFTWARE\\" + SetupState.companyName + L"\\" + SetupState.productId + L"\\" +
                        SetupState.productId + L"_Setup\\";
    HKEY key;
    if (!OpenOrCreate(HKEY_LOCAL_MACHINE, path, key)) {
        PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kRegistryCreateFailed), nullptr);
        return;
    }
    SetString(key, L"path", SetupState.targetDir);
    SetString(key, L"language", SetupState.lcid);
    SetDword(key, L"NUM", SetupState.num);
    SetDword(key, L"NetTest", SetupState.netTest);
    SetString(key, L"RegLang", ReplaceAll(SetupState.languageRaw, L"_", L"-"));
    RegCloseKey(key);
}

// Product P in language en_US gives a key ending in P_en_US, with " beta" added for the beta
// flavour.
std::wstring UninstallKeyPath(bool betaFlavour)
{
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + SetupState.productName + L"_" +
           SetupState.language + (betaFlavour ? L" beta" : L"");
}

void CheckInstalled()
{
    ReadInstalledProduct(UninstallKeyPath(SetupState.beta == 1));
}

// Writes the same SetupState fields as CheckInstalled, so the later of the two calls decides what
// they hold.
void CheckOtherFlavourInstalled()
{
    ReadInstalledProduct(UninstallKeyPath(SetupState.beta == 0));
}

// Counts a product as installed only when the key, its Platform and its InstallLocation can all be
// read. Otherwise the mode becomes MODE_INSTALL and targetDir keeps its former value.
void ReadInstalledProduct(const std::wstring& keyPath)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        SetupState.installed = 0;
        SetupState.mode = MODE_INSTALL;
        return;
    }
    wchar_t buffer[kPathChars] = {};
    // Registry strings may lack a terminator; holding back one character keeps the last zero of
    // the buffer.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"Platform", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        SetupState.installed = 0;
        SetupState.mode = MODE_INSTALL;
        return;
    }
    // Registry texts compare as Windows names do: "X86" is the 32-bit platform.
    SetupState.installedIsX64 = EqualsNoCase(buffer, L"x86") ? 0 : 1;
    SetupState.installed = 1;
    wchar_t location[kPathChars] = {};
    // The first query overwrote size with the length it read, so it must be set again.
    size = sizeof location - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(location), &size) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        SetupState.installed = 0;
        SetupState.mode = MODE_INSTALL;
        return;
    }
    SetupState.installed = 1;
    SetupState.targetDir = location;
    ReadPackages(SetupState.targetDir + L"\\Setup.ini");
    RegCloseKey(key);
}

void ReadRegisteredOwner()
{
    // Read access, not full access: the key is only read, and a key that
    // lets the setup read but not write would otherwise fail the query.
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kRegistryQueryFailed), nullptr);
        return;
    }
    // The query's result is not checked: a value that does not exist leaves the zeroed buffer and
    // reads as an empty string.
    auto read = [&](const wchar_t* name) {
        wchar_t buffer[kPathChars] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        return std::wstring(buffer);
    };
    SetupState.registeredOwner = read(L"RegisteredOwner");
    SetupState.registeredOrganization = read(L"RegisteredOrganization");
    RegCloseKey(key);
}

// Returns 0 as soon as a key cannot be opened or created, and leaves the keys already written in
// place.
int WriteProductRegistry()
{
    std::wstring language = ReplaceAll(SetupState.language, L"_", L"-");
    std::wstring versionKey = L"Software\\" + SetupState.companyName + L"\\" + ProductKeyWord() + L"\\" +
                              SetupState.migrateVersion + L"\\";
    struct Root {
        HKEY root;
        const wchar_t* platform;
    };
    // The machine key is marked x86 throughout; only the user key follows SetupState.wow64.
    const Root roots[] = {{HKEY_LOCAL_MACHINE, L"x86"},
                          {HKEY_CURRENT_USER, SetupState.wow64 == 1 ? L"x64" : L"x86"}};
    auto open = [](HKEY root, const std::wstring& path, HKEY& key) {
        if (OpenOrCreate(root, path, key)) return true;
        PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kRegistryCreateFailed), nullptr);
        return false;
    };
    // CurVer is written under both roots before the language keys, so it can name a language whose
    // key does not exist yet if the second pass fails.
    for (const Root& r : roots) {
        HKEY key;
        if (!open(r.root, versionKey, key)) return 0;
        SetString(key, L"CurVer", language);
        RegCloseKey(key);
    }
    for (const Root& r : roots) {
        HKEY key;
        if (!open(r.root, versionKey + language + L"\\", key)) return 0;
        SetString(key, L"LOCATION", SetupState.targetDir);
        SetString(key, L"ProductName", SetupState.productName);
        SetString(key, L"Version", SetupState.version);
        SetString(key, L"Platform", r.platform);
        RegCloseKey(key);
    }
    return 1;
}
