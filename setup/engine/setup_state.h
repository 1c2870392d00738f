// Process-wide settings of one setup run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "engine/basics.h"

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
