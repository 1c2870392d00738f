#include "engine/engine.h"
#include "engine/texts.h"

#include <objbase.h>

namespace {

// Module files of the other optional packages, removed when such a package
// is deselected in a modify run.
const wchar_t* const kIfcBetaFiles[] = {
    L"VrTzLoader.vrx",    L"VrAecBase.dll",       L"VrAecObj.dll",    L"VrAecUtil.dll",   L"VrIfcImport.vrx",
    L"VrIfcImportUi.vrx", L"VrIfcCore.dll",       L"VrIfcGeom.dll",   L"VrIfcSchema.dll", L"VrStepCore.dll",
    L"VrStepParser.dll",  L"VrIfcImport_chs.lng", L"VrIfcStartup.cfg"};
const wchar_t* const kBimFiles[] = {
    L"IFC2X3.exp",          L"IFC4.exp",      L"IFC4X1.exp",     L"IFC4X2.exp",        L"IFC4X3.exp",
    L"IFC2X3_TC1.exp",      L"IFC4_ADD1.exp", L"IFC4_ADD2.exp",  L"IFC4_ADD2_TC1.exp", L"VrIfcExport.vrx",
    L"VrIfcExportCore.dll", L"VrBimCore.dll", L"VrBimModel.dll", L"VrBimView.vrx",     L"VrBimData.dll",
    L"VrBimUtil.dll",       L"VrBimIo.dll",   L"VrBim.vrx"};

template <size_t N>
void DeleteListed(const std::wstring& folder, const wchar_t* const (&names)[N])
{
    for (const wchar_t* name : names) {
        std::wstring path = folder + name;
        if (FileExists(path)) DeleteFileW(path.c_str());
    }
}

void RemoveDeselectedPackage(const SetupPackage& package)
{
    if (!package.state) return;
    if (package.name == L"\x5929\x6B63\x63A5\x53E3")
        DeleteListed(SetupState.targetDir + L"\\", kInterfaceModuleFiles);
    else if (package.name == L"IFC Beta")
        DeleteListed(SetupState.targetDir + L"\\", kIfcBetaFiles);
    else if (package.showFlag == 1)
        DeleteListed(SetupState.targetDir + L"\\express\\BIM\\", kBimFiles);
}

// The items of a package's list, split at ";" from the front: a list that
// begins with ";" is one item, and an empty rest ends the list.
std::vector<std::wstring> PackageItemNames(std::wstring rest)
{
    std::vector<std::wstring> items;
    for (;;) {
        size_t p = rest.find(L';');
        if (p == std::wstring::npos || p < 1) {
            items.push_back(rest);
            return items;
        }
        items.push_back(rest.substr(0, p));
        rest = rest.substr(p + 1);
        if (rest.empty()) return items;
    }
}

bool IsProgramItem(const std::wstring& item)
{
    return item.size() >= 4 && item.compare(item.size() - 4, 4, L".exe") == 0;
}

const wchar_t* TelbrookName()
{
    return SetupState.wow64 != 0 ? L"Telbrook_x64.exe" : L"Telbrook.exe";
}

struct Run {
    HWND page;  // null in a silent install
    bool silent;
    std::wstring setup;
    std::wstring common;  // the maker's folder below the common files, once a step has made it

    // Worker: prompt, post the failure, stop. Silent: stop (the runner has
    // prompted where it does).
    bool Fail(const std::wstring& file) const
    {
        if (silent) {
            if (StepFailure().empty()) SetStepFailure(file + L" failed");
            return false;
        }
        ShowInstallFailed(file, page);
        PostMessageW(page, WM_INSTALL_FAILED, 0, 0);
        return false;
    }
    bool FailRegistration(const std::wstring& file) const
    {
        if (silent) {
            if (StepFailure().empty()) SetStepFailure(L"the registration of " + file + L" failed");
            return false;
        }
        ShowRegisterFailed(file, page);
        PostMessageW(page, WM_INSTALL_FAILED, 0, 0);
        return false;
    }

    bool Prerequisite(const wchar_t* name) const
    {
        SetStepFailure(L"");
        return RunPrerequisite(setup + L"\\Msi\\" + name, page) ? true : Fail(name);
    }
    bool PackageProgram(const std::wstring& name) const
    {
        SetStepFailure(L"");
        return RunPackageProgram(setup + L"\\files\\" + name, page, nullptr) ? true : Fail(name);
    }

    bool PackageItems(const SetupPackage& package) const
    {
        for (const std::wstring& item : PackageItemNames(package.package)) {
            if (IsProgramItem(item)) {
                if (!PackageProgram(item)) return false;
            } else if (item.find(L"AutoGantry") == std::wstring::npos) {
                InstallMsi(setup + L"\\Msi\\" + item, page);
            } else {
                std::wstring name = item;
                if (SetupState.wow64 == 0 && SetupState.officeIs64 == 1)
                    name = ReplaceAll(name, L"x86", L"x64");
                else if (SetupState.wow64 == 1 && SetupState.officeIs64 == 0)
                    name = ReplaceAll(name, L"x64", L"x86");
                auto net = SetupState.netVersionMap.find(SetupState.netVer);
                std::wstring netVer = net != SetupState.netVersionMap.end() ? net->second
                                      : silent                              ? std::wstring(L"35")
                                                                            : std::wstring();
                std::wstring properties =
                    Format(L"OFFICEBITVER=%d NETVER=%ls", SetupState.officeIs64, netVer.c_str());
                InstallMsiWithProperties(setup + L"\\Msi\\" + name, properties, page);
            }
        }
        return true;
    }

    // A folder that cannot be made fails its step: the copies into it would
    // fail without a word, and the registrations would find nothing to do.
    bool FailFolder(const std::wstring& folder) const
    {
        SetStepFailure(L"the folder " + folder + L" cannot be created");
        return Fail(folder);
    }

    bool CopySetupFiles() const
    {
        std::wstring source = ModuleFolder();
        const std::wstring& dir = SetupState.targetDir;
        if (!IsDirectory(dir)) CreateDirectoryTree(dir + L"\\");
        if (!IsDirectory(dir)) return FailFolder(dir);
        CopyFileW((source + L"\\Setup.exe").c_str(), (dir + L"\\Setup.exe").c_str(), FALSE);
        CopyFileW((source + L"\\Tamberlin.dll").c_str(), (dir + L"\\Tamberlin.dll").c_str(), FALSE);
        CopyFileW((source + L"\\VUninstall.exe").c_str(), (dir + L"\\VUninstall").c_str(), FALSE);
        CopyFileW((source + L"\\Setup.ini").c_str(), (dir + L"\\Setup.ini").c_str(), FALSE);
        return true;
    }

    // The maker's folder below the common files, with its separator.
    bool CommonFolder(std::wstring& folder) const
    {
        std::wstring common;
        GetCommonFilesFolder(common);
        std::wstring maker = common + L"\\" + SetupState.companyName;
        CreateDirectoryTree(maker + L"\\");
        if (!IsDirectory(maker)) return FailFolder(maker);
        folder = maker + L"\\";
        return true;
    }

    bool RegisterComponent(const std::wstring& common, const wchar_t* name) const
    {
        CopyFileW((SetupState.targetDir + L"\\" + name).c_str(), (common + name).c_str(), FALSE);
        SetStepFailure(L"");
        return RegisterServer(common + name) ? true : FailRegistration(name);
    }

    bool Telbrook() const
    {
        const wchar_t* name = TelbrookName();
        SetStepFailure(L"");
        // The page owns the runner's missing-file prompt, as it owns every
        // other prompt of the run.
        return RunWithProperties(setup + L"\\files\\" + name, page) ? true : Fail(name);
    }
};

const wchar_t* const kPackagePrograms[] = {L"vorl_kernel.exe", L"vorl_vorlfile.exe", L"vorl_global.exe",
                                           L"vorl_local.exe",  L"vorl_resfile.exe",  L"vorl_vrpfw.exe"};

// The roads that take an install step: the install worker behind the copy
// page (install, modify, repair) and the silent install.
enum Roads : unsigned { WORKER = 1, SILENT = 2, BOTH = WORKER | SILENT };

// One install step: false stops the road (the step has reported why).
struct InstallStep {
    Roads roads;
    bool (*run)(Run& run);
};

void SetPhase(LONG phase)
{
    InterlockedExchange(&SetupState.installPhase, phase);
}

// The install, step by step, in the order both roads walk it. Where the
// roads differ, a step is marked for one of them.
const InstallStep kInstallSteps[] = {
    {WORKER, [](Run&) { return SetPhase(1), true; }},
    // The silent road takes Windows Installer for granted.
    {WORKER,
     [](Run& r) {
         return WindowsInstallerPresent() || r.Prerequisite(L"WindowsInstaller-KB893803-v2-x86.exe");
     }},
    {BOTH, [](Run& r) { return SetupState.wow64 != 0 || r.Prerequisite(L"vc_redist.x86.exe"); }},
    {BOTH, [](Run& r) { return SetupState.nativeX64 != 1 || r.Prerequisite(L"vc_redist.x64.exe"); }},
    {WORKER, [](Run& r) { return SetupState.nativeX64 != 1 || r.Prerequisite(L"vcredist_x64_10.exe"); }},
    // The XML parser: the worker needs only the 64-bit one to succeed...
    {WORKER,
     [](Run& r) {
         if (SetupState.wow64 == 0) return InstallMsi(r.setup + L"\\Msi\\msxml6.msi", r.page), true;
         SetStepFailure(L"");
         return InstallMsi(r.setup + L"\\Msi\\msxml6_x64.msi", r.page) ? true : r.Fail(L"msxml6_x64.msi");
     }},
    // ...the silent road needs the one it installs to succeed.
    {SILENT,
     [](Run& r) {
         const wchar_t* parser = SetupState.wow64 == 0 ? L"msxml6.msi" : L"msxml6_x64.msi";
         SetStepFailure(L"");
         return InstallMsi(r.setup + L"\\Msi\\" + parser, nullptr) ? true : r.Fail(parser);
     }},
    {WORKER, [](Run&) { return SetPhase(2), true; }},
    {BOTH,
     [](Run& r) {
         for (const wchar_t* program : kPackagePrograms)
             if (!r.PackageProgram(program)) return false;
         return true;
     }},
    // The chosen packages; a modify run through the worker also removes the
    // files of those deselected.
    {BOTH,
     [](Run& r) {
         for (int i = 0; i < SetupState.packageCount; ++i) {
             const SetupPackage& package = SetupState.packages[static_cast<size_t>(i)];
             if (package.check == 1) {
                 if (!r.PackageItems(package)) return false;
             } else if (!r.silent) {
                 RemoveDeselectedPackage(package);
             }
         }
         return true;
     }},
    {BOTH,
     [](Run& r) { return r.PackageProgram(L"vorl_help.exe") && r.PackageProgram(L"vorl_encryption.exe"); }},
    {WORKER,
     [](Run& r) {
         SetPhase(3);
         SetPhase(4);
         PostMessageW(r.page, WM_INSTALL_STEP_BEGIN, 0, 0);
         return true;
     }},
    {BOTH, [](Run& r) { return r.CopySetupFiles(); }},
    // The choices of this run go into the copied Setup.ini.
    {WORKER,
     [](Run&) {
         std::wstring ini = SetupState.targetDir + L"\\Setup.ini";
         if (!FileExists(ini)) return true;
         for (int i = 0; i < SetupState.packageCount; ++i)
             WritePrivateProfileStringW(
                 Format(L"sub%01d", i + 1).c_str(), L"check",
                 Format(L"%d", SetupState.packages[static_cast<size_t>(i)].check).c_str(), ini.c_str());
         if (SetupState.mode != MODE_INSTALL)
             WritePrivateProfileStringW(L"SETUP", L"CLASSIC", SetupState.classic ? L"1" : L"0", ini.c_str());
         return true;
     }},
    {BOTH, [](Run& r) { return r.CommonFolder(r.common); }},
    {BOTH, [](Run& r) { return r.RegisterComponent(r.common, L"Brenish.dll"); }},
    // The worker registers Sorrel.dll before the dependency check...
    {WORKER, [](Run& r) { return r.RegisterComponent(r.common, L"Sorrel.dll"); }},
    {BOTH,
     [](Run& r) {
         if (CheckDependsDll()) return true;
         if (!r.silent) PostMessageW(r.page, WM_INSTALL_FAILED, 0, 0);
         return false;
     }},
    // ...the silent road after it.
    {SILENT, [](Run& r) { return r.RegisterComponent(r.common, L"Sorrel.dll"); }},
    // The program's own registration: always on the worker's road...
    {WORKER,
     [](Run& r) {
         return RunAndWait(SetupState.targetDir + L"\\vorl.exe", L" -Regserver -nologo") ||
                r.FailRegistration(L"vorl.exe");
     }},
    // ...on the silent road only for the NUM values that ask for it.
    {SILENT,
     [](Run& r) {
         if (SetupState.num != 1 && SetupState.num != 44) return true;
         SetStepFailure(L"");
         return RunAndWait(SetupState.targetDir + L"\\vorl.exe", L" -Regserver -nologo") ||
                r.FailRegistration(L"vorl.exe");
     }},
    // The property runner: the worker runs it to modify or repair only.
    {WORKER, [](Run& r) { return SetupState.mode == MODE_INSTALL || r.Telbrook(); }},
    {SILENT, [](Run& r) { return r.Telbrook(); }},
    {WORKER,
     [](Run&) {
         std::wstring key = L"Software\\" + SetupState.companyName + L"\\" + ProductKeyWord() + L"\\";
         HKEY handle;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS ||
             RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &handle, nullptr) == ERROR_SUCCESS) {
             const std::wstring& v = SetupState.migrateVersion;
             RegSetValueExW(handle, L"CurVer", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                            static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
             RegCloseKey(handle);
         }
         return true;
     }},
    {WORKER, [](Run&) { return RegisterUninstallEntry(nullptr), true; }},
    {BOTH, [](Run&) { return DeleteFileW((SetupState.targetDir + L"\\uninst.exe").c_str()), true; }},
    {WORKER, [](Run& r) { return PostMessageW(r.page, WM_INSTALL_STEP_END, 0, 0), true; }},
};

// Walks the steps of one road; false when a step stopped it.
bool RunInstallSteps(Run& run, Roads road)
{
    for (const InstallStep& step : kInstallSteps)
        if ((step.roads & road) && !step.run(run)) return false;
    return true;
}

}  // namespace

bool WindowsInstallerPresent()
{
    CLSID clsid;
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool present = SUCCEEDED(CLSIDFromProgID(L"WindowsInstaller.Installer", &clsid));
    if (SUCCEEDED(init)) CoUninitialize();
    return present;
}

void RunInstallWorker(HWND page)
{
    Run run{page, false, ModuleFolder(), {}};
    PostMessageW(page, WM_INSTALL_BEGIN, 0, 0);
    if (SetupState.mode != MODE_UNINSTALL && !RunInstallSteps(run, WORKER)) return;
    Install3DMouseConfig();
    PostMessageW(page, WM_INSTALL_DONE, 0, 0);
}

void CInstallThread::OnThreadMessage(const MSG& msg)
{
    if (msg.message == WM_INSTALL_START) OnStartInstall(msg.wParam, msg.lParam);
}

void CInstallThread::OnStartInstall(WPARAM, LPARAM lParam)
{
    RunInstallWorker(reinterpret_cast<HWND>(lParam));
}

// The silent road: the worker's steps on the main thread, without a page.
int SilentInstallRun(const CommandLineMap& commandLine)
{
    Run run{nullptr, true, {}, {}};
    if (!TakeTargetDirArgument(commandLine)) return 0;
    // The folder, from TARGETDIR, Setup.ini or the installed copy's entry:
    // one that names no drive or share, a missing drive or a share that does
    // not answer would only show when the folder is made, after the
    // prerequisites, the packages and the setup key have changed the machine.
    if (!TargetRootAnswers(SetupState.targetDir)) return 0;
    if (auto it = commandLine.find(L"NUM"); it != commandLine.end())
        SetupState.num = _wtoi(it->second.c_str());
    run.setup = ModuleFolder();
    const wchar_t* parser = SetupState.wow64 == 0 ? L"msxml6.msi" : L"msxml6_x64.msi";
    // Every program and package whose failure stops this road, checked
    // before anything on the machine changes: a distribution with a file
    // missing is refused whole instead of being found out half-way.
    std::vector<std::wstring> needed;
    if (SetupState.wow64 == 0) needed.push_back(run.setup + L"\\Msi\\vc_redist.x86.exe");
    if (SetupState.nativeX64 == 1) needed.push_back(run.setup + L"\\Msi\\vc_redist.x64.exe");
    needed.push_back(run.setup + L"\\Msi\\" + parser);
    for (const wchar_t* program : kPackagePrograms) needed.push_back(run.setup + L"\\files\\" + program);
    for (const SetupPackage& package : SetupState.packages)
        if (package.check == 1)
            for (const std::wstring& item : PackageItemNames(package.package))
                if (IsProgramItem(item)) needed.push_back(run.setup + L"\\files\\" + item);
    for (const wchar_t* program : {L"vorl_help.exe", L"vorl_encryption.exe", TelbrookName()})
        needed.push_back(run.setup + L"\\files\\" + program);
    for (const std::wstring& path : needed)
        if (!CheckReadableFile(path)) return 0;

    WriteSetupRegistry();
    if (!RunInstallSteps(run, SILENT)) return 0;
    return 1;
}
