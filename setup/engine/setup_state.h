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

// What Setup.ini beside the program says about the product and the
// distribution, read at start-up (ReadSetupIni). The numbers stay ints as
// the file has them: the checks compare them with 1 and with 0 in different
// places, so a value other than 0 or 1 is taken as those checks take it.
struct SetupSettings {
    std::wstring productName;
    std::wstring companyName;
    std::wstring version;
    std::wstring setupDir;
    std::wstring language;
    std::wstring languageRaw;
    std::wstring lcid;
    int netTest = 0;
    int num = 1;
    int classic = 0;  // the workspace: written back by the finish page
    int beta = 0;
    int wow64 = 0;
    COLORREF textColor = 0;
    int packageCount = 0;
    int shownPackageCount = 0;
    std::vector<SetupPackage> packages;  // the package choices change on the pages
    std::wstring migrateFolderName, migratePrevious, migrateExport, migrateImport, migrateReset;
    std::wstring migrateVersion = L"21";
    std::wstring globalServer;
    std::wstring channel;
    std::wstring privacyPolicyPath, systemRequirePath, licenseAgreePath;
    std::wstring dependsDllList;
};

// What this machine has and what the run has chosen and loaded: found at
// start-up, set by the command line and the pages.
struct SetupRunState {
    std::wstring productId;
    std::wstring targetDir;
    bool nativeX64 = false;
    bool officeIs64 = false;
    std::wstring netVer;
    std::map<std::wstring, std::wstring> netVersionMap{{L"3.5", L"35"}, {L"4.0", L"40"}, {L"4.5", L"45"},
                                                       {L"4.6", L"46"}, {L"4.7", L"47"}, {L"4.8", L"48"}};
    bool installed = false;
    bool installedIsX64 = false;
    int mode = MODE_UNINSTALL;
    std::wstring registeredOwner, registeredOrganization;
    bool agreementAccepted = false;
    bool showInfoPage = true;
    HWND progressPageWnd = nullptr;
    HINSTANCE resourceModule = nullptr;
    HINSTANCE savedResourceHandle = nullptr;
    HINSTANCE stringModule = nullptr;
    HMODULE msiModule = nullptr;
};

// The values the install worker thread and the pages' thread both touch:
// written with the Interlocked functions, read as volatile.
struct SetupSharedWithWorker {
    volatile LONG installPhase = 0;     // the copy page's status line: which part of the run is going on
    volatile LONG openPromptCount = 0;  // prompt boxes open in the whole program (one at a time)
};

// The process-wide state of one setup run.
struct SetupStateRecord : SetupSettings, SetupRunState, SetupSharedWithWorker {};

extern SetupStateRecord SetupState;
