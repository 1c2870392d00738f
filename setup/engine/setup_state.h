// Process-wide settings of one setup run and the Setup.ini reader.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../classlib/classlib.h"

constexpr int kPathChars = 260;  // every path and registry text fits in this, terminator included

struct SetupPackage {
    std::wstring name;
    std::wstring description;
    std::wstring package;  // ";"-separated file names
    int check = 0;
    int enable = 1;
    bool state = false;
    int showFlag = 0;
    bool show = false;
};

enum SetupMode { MODE_INSTALL = 0, MODE_MODIFY = 1, MODE_REPAIR = 2, MODE_UNINSTALL = 3 };

struct SetupStateRecord {
    std::wstring productName;
    std::wstring productId;
    std::wstring companyName;
    std::wstring version;
    std::wstring targetDir;
    std::wstring setupDir;
    std::wstring language;
    std::wstring languageRaw;
    std::wstring lcid;
    int netTest = 0;
    int num = 1;
    int classic = 0;
    int beta = 0;
    int wow64 = 0;
    int nativeX64 = 0;
    int officeIs64 = 0;
    std::wstring netVer;
    std::map<std::wstring, std::wstring> netVersionMap{{L"3.5", L"35"}, {L"4.0", L"40"}, {L"4.5", L"45"},
                                                       {L"4.6", L"46"}, {L"4.7", L"47"}, {L"4.8", L"48"}};
    int installed = 0;
    int installedIsX64 = 0;
    int mode = MODE_UNINSTALL;
    COLORREF textColor = 0;
    int packageCount = 0;
    int shownPackageCount = 0;
    std::vector<SetupPackage> packages;
    std::wstring migrateFolderName, migratePrevious, migrateExport, migrateImport, migrateReset;
    std::wstring migrateVersion = L"21";
    std::wstring globalServer;
    std::wstring channel;
    std::wstring privacyPolicyPath, systemRequirePath, licenseAgreePath;
    std::wstring dependsDllList;
    std::wstring registeredOwner, registeredOrganization;
    int agreementAccepted = 0;
    int showInfoPage = 1;
    volatile LONG installPhase = 0;
    HWND progressPageWnd = nullptr;
    HINSTANCE resourceModule = nullptr;
    HINSTANCE savedResourceHandle = nullptr;
    HINSTANCE stringModule = nullptr;
    HMODULE msiModule = nullptr;
    volatile LONG openPromptCount = 0;
};

extern SetupStateRecord SetupState;

// Highest number of package sections a Setup.ini may declare.
constexpr int kMaxPackages = 256;

enum class IniResult { Ok, Missing, Unreadable, Invalid };

struct IniStatus {
    IniResult result = IniResult::Ok;
    std::wstring problem;  // what is wrong, for the error shown to the user
};

// Reads Setup.ini beside the running program into SetupState.
int ReadSetupIni();
// Remembers targetDir in the setup folder's Setup.ini as the destination of
// this system's kind ([x86] on a 32-bit system or for the 64-bit package, else [x64]).
bool WriteSetupDestination();
// The same, with the reason when the file is missing, unreadable or holds a
// value that the program cannot take.
IniStatus ReadSetupIniChecked();
// Reads the package sections of an ini file into SetupState.packages.
IniStatus ReadPackages(const std::wstring& iniPath);

// Windows locale id of a Setup.ini language code.
std::wstring LcidOfLanguage(const std::wstring& lowerLanguage);

// Folder of the running program without a trailing backslash.
std::wstring ModuleFolder();

std::wstring Trim(const std::wstring& text);
std::wstring ToLower(std::wstring text);
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool FileExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
std::wstring Format(const wchar_t* format, ...);
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
