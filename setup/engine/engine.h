// Operations of the setup engine. Results follow the engine's convention:
// 1 (or true) for success, 0 for failure; the operations show their own prompts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/setup_ini.h"
#include "engine/setup_state.h"
#include "engine/window_messages.h"

// Prompt kinds: 0 and 1 OK and Cancel, 2 OK only.
constexpr int PROMPT_OK_CANCEL = 0;
constexpr int PROMPT_CONFIRM = 1;
constexpr int PROMPT_OK_ONLY = 2;

// ---- prompts and the uninstall splash ----
// The engine shows these windows but does not own them: the program installs
// them at start-up (InstallSetupWindows() in ui/), on every road. A program
// without them answers every prompt unattended and shows no splash. A silent
// run has them too: its prompts are answered unattended all the same
// (SetUnattended), and a silent uninstall shows the splash over its steps as
// any uninstall does.
struct EngineWindows {
    // Shows the prompt box and returns its DoModal result; `outcome` takes the
    // retry question's answer (see ShowRetryPrompt).
    int (*prompt)(int kind, const std::wstring& text, HWND page, bool retry, int* outcome) = nullptr;
    // Shows (true) or takes down (false) the splash over the uninstall steps.
    void (*uninstallSplash)(bool show) = nullptr;
};
void SetEngineWindows(const EngineWindows& windows);
const EngineWindows& InstalledEngineWindows();
int ShowPrompt(int kind, const std::wstring& text);
int PromptFromWorker(int kind, const std::wstring& text, HWND page);
// The running-product question: 0 Cancel, 1 Force closed, 2 Retry, -1 not shown.
int ShowRetryPrompt(const std::wstring& text);
// A silent run shows no prompt: nobody would answer it. The prompt functions
// hand their text to UnattendedAnswer instead, which logs it and answers.
void SetUnattended(bool unattended);
bool Unattended();
int UnattendedAnswer(int kind, const std::wstring& text, bool retry, int* outcome);

// ---- why the last step failed, for the log of a silent run ----
void SetStepFailure(const std::wstring& reason);
const std::wstring& StepFailure();
void WriteSetupLog(const std::wstring& line);
std::wstring SetupLogPath();

// ---- environment (start-up checks) ----
bool IsRunAsAdmin();
bool IsUserInAdminGroup();
void DetectNativeX64();
bool CheckWindowsVersion();
std::wstring ReadWindowsVersionValue(const wchar_t* name);
bool IsWindows10OrLater();
// The Windows Installer automation object is registered.
bool WindowsInstallerPresent();
bool CheckNetFramework();
bool DetectNetVersion();
bool EnumNetFrameworkKeys(std::vector<std::wstring>& list, bool stopAtFirst);
bool DetectOfficeBitness();
// The number at the end of the spreadsheet program's registered version name.
bool GetExcelCurVer(int& number);
// The spreadsheet program's registered folder, which must exist.
bool GetExcelPath(std::wstring& folder);
bool GetExeMachineType(const std::wstring& path, int& bits);
// The greatest normalised version string mapped onto the version table.
std::wstring NetVersionFromList(const std::vector<std::wstring>& list);

// ---- processes ----
DWORD FindRunningProcess(const std::wstring& exeName, const wchar_t* subFolder);
std::wstring GetProcessImagePath(DWORD pid);
HWND FindTopWindowOfProcess(DWORD pid);
void CloseHelperProcesses(bool graceful);
bool TerminateProcessById(DWORD pid);
// Ends every process of that executable name (any case); false when one
// cannot be ended or the processes cannot be listed.
bool KillProcessesByName(const std::wstring& exeName);

// ---- the bundled font ----
// The logical font that names the bundled face once it has been registered.
extern LOGFONTW BundledFont;
bool RegisterBundledFont();

// ---- registry ----
void WriteSetupRegistry();
void CheckInstalled();
void CheckOtherFlavourInstalled();
void ReadInstalledProduct(const std::wstring& keyPath);
void ReadRegisteredOwner();
std::wstring UninstallKeyPath(bool betaFlavour);
std::wstring ProductKeyWord();
// The per-version product keys under both roots; 0 after prompt 2003 when a key cannot be made.
int WriteProductRegistry();

// ---- folders ----
int CheckDiskSpace(const std::wstring& folder, HWND page);
bool IsFolderEmptyOrMissing(const std::wstring& folder);
bool DirectoryExists(const std::wstring& path);
int CreateDirectoryTree(const std::wstring& path);
bool GetCommonDesktopFolder(std::wstring& out);
bool GetQuickLaunchFolder(std::wstring& out);
bool GetCommonProgramsFolder(std::wstring& out);
bool GetCommonFilesFolder(std::wstring& out);
bool GetCommonFilesX86Folder(std::wstring& out);
// Removes the empty folders of a tree, the folder itself included when it
// ends up empty; files, and the folders that hold them, stay.
void DeleteDirectoryTree(const std::wstring& folder);
// A file's bytes held in memory, read from the start by a rich-edit stream.
struct InMemoryFile {
    std::string bytes;
    size_t position = 0;
};
// The rich edit's read of a document: cookie is an InMemoryFile.
DWORD CALLBACK RichEditStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read);
std::wstring Get3DMouseConfigDir();
bool Install3DMouseConfig();
// The longest install folder the program takes, on every road: the longest
// name the install composes below it (the 3D mouse settings file, 58
// characters) must still fit a path of kPathChars.
constexpr size_t kMaxTargetDirChars = 200;
// A folder the user typed or passed (TARGETDIR): absolute, on a drive or below
// a network share (\\server\share\folder), no invalid characters, short
// enough for the program's buffers. 0 when it is fine, else the text id of the
// complaint (IDS_PATH_INPUT_ERROR or IDS_PATH_INVALID_CHARS).
// A path naming a file, or with a file on its way, is no folder (IDS_PATH_INPUT_ERROR).
int CheckTargetPath(const std::wstring& path);
// The drive or network share that holds an install folder, as the install
// steps take the folder: "X:" alone or before a separator (a drive's root is
// "X:" once its backslash is trimmed), or two separators, a server, a
// separator and a share, alone or before a separator; "\\" and "/" both
// separate. The name is the folder's own text up to the separator after the
// drive or the share ("Q:", "\\server\share", "//server/share"). kNone for
// a folder that names neither: a relative path, "C:folder", "\folder", a
// server without a share.
struct FolderRoot {
    enum Kind { kNone, kDrive, kShare } kind = kNone;
    std::wstring name;
};
FolderRoot InstallFolderRoot(const std::wstring& folder);
// The silent install's judgement of its folder, whichever source gave it
// (TARGETDIR, which CheckTargetPath has passed first, Setup.ini or the
// installed copy's InstallLocation): it names a drive or a share
// (InstallFolderRoot), and that drive is there with its medium in, or that
// share answers. Else false, with the reason as the step failure. Asking a
// share may take the network's timeout, so the question goes to the setup
// log first.
bool TargetRootAnswers(const std::wstring& folder);

// ---- files opened by their ANSI path ----
// The text in the thread's ANSI code page, or empty when a character has no
// exact form there: a look-alike put in its place would name another file.
std::string ToAnsiText(const std::wstring& text);
// A C runtime file descriptor (or -1), others free to read and write the file.
int OpenForAppend(const std::string& ansiPath, int openFlags, int permission);

// ---- uninstall entry, shortcuts, install.log ----
void WriteInstallLog(const std::wstring& record);
void RegisterUninstallEntry(HWND page);
int CreateShortcut(const std::wstring& subFolder, const std::wstring& name, const std::wstring& target,
                   const std::wstring& arguments, int folderKind);
int CreateShortcutIn(const std::wstring& name, const std::wstring& target, int folderKind);

// ---- registration runs and system files ----
int RegisterServer(const std::wstring& libraryPath);
int RunAndWait(const std::wstring& program, const std::wstring& arguments);
void ShowInstallFailed(const std::wstring& file, HWND page);
void ShowRegisterFailed(const std::wstring& file, HWND page);
void ShowSystemFilesMissing(const std::wstring& file);
int CheckDependsDll();

// ---- uninstall and rollback ----
int UninstallProduct();
int RollbackInstall();
// Thread entry that runs the given classlib::CDialog modally; returns 0.
DWORD WINAPI RunDialogModal(void* dialog);

// ---- runners ----
int RunPackageProgram(const std::wstring& path, HWND page, HWND promptWindow);
int RunPrerequisite(const std::wstring& path, HWND page);
// The caller's argument text is appended to the quoted path unchanged.
int RunProgramWithArgs(const std::wstring& path, const std::wstring& arguments, HWND page, HWND promptWindow);
int RunHiddenWithArgs(const std::wstring& path, const std::wstring& arguments, HWND page);
int RunWithProperties(const std::wstring& program, HWND page);
// IDS_FILE_MISSING naming a program or package file that is not there.
std::wstring FileMissingText(const std::wstring& path);
// The file is there and can be read; else false after a prompt that says which.
bool CheckReadableFile(const std::wstring& path);
// The command line of the property runner, or empty when a value is refused.
std::wstring BuildPropertyCommandLine(const std::wstring& program);
int InstallMsi(const std::wstring& path, HWND page);
int InstallMsiWithProperties(const std::wstring& path, const std::wstring& properties, HWND page);
int WINAPI MsiExternalUiHandler(LPVOID context, UINT messageType, LPCWSTR message);
bool IsMsiSuccess(UINT result);

// ---- install runs ----
class CInstallThread : public classlib::CWinThread {
public:
    void OnThreadMessage(const MSG& msg) override;
    void OnStartInstall(WPARAM wParam, LPARAM lParam);
};
// The worker's run on the calling thread (what WM_INSTALL_START starts).
void RunInstallWorker(HWND page);
std::wstring PackageItemPath(const std::wstring& item, const std::wstring& setupFolder);
// The module files of the interface package (the options page's showFlag 4):
// the package counts as installed when one of them is in the install folder,
// and a modify run that deselects it deletes them.
inline constexpr const wchar_t* kInterfaceModuleFiles[] = {
    L"VrTzLoader.vrx", L"VrTzArch.vrx",  L"VrTzElec.vrx", L"VrTzHvac.vrx",  L"VrTzPlumb.vrx",
    L"VrTzStruct.vrx", L"VrAecBase.dll", L"VrAecObj.dll", L"VrAecUtil.dll", L"VrAecRes.dll"};

// ---- command line ----
using CommandLineMap = std::map<std::wstring, std::wstring>;
void ParseCommandLine(std::wstring text, CommandLineMap& map);
void SplitCommandLine(std::wstring text, wchar_t separator, std::vector<std::wstring>& list);
std::wstring StripQuotesAndBackslashes(std::wstring value);
// Pairs were given and "quiet" is not "0": the silent install or uninstall.
bool SilentRoad(const CommandLineMap& map);
// The silent roads' TARGETDIR: refused with its prompt (false) when it cannot
// be the install folder, else it becomes SetupState.targetDir.
bool TakeTargetDirArgument(const CommandLineMap& commandLine);

// ---- web client, signing, advertising request ----
std::wstring Md5Hex(const std::wstring& text, bool fromFile);
std::string Md5HexOfBytes(const unsigned char* bytes, size_t length);
std::string Md5HexOfString(const std::string& bytes);
std::wstring SignRequest(const std::wstring& path, const CommandLineMap& parameters);
std::wstring MakeTimestamp();
std::wstring PercentEncode(const std::wstring& value);

struct AdIcon {
    int height = 0;
    int width = 0;
    std::wstring imgUrl;
    std::wstring extra;
};
struct AdSetting {
    std::wstring adId, adName, adUrl, targetUrl;
    int isTagAdd = 1;
    int openType = 1;
    std::vector<AdIcon> icons;
};
struct AdSettingError {
    int code = 0;
    std::wstring msg;
};

// Follows a transfer and may stop it. The client writes the two counters
// directly; every operation that takes an observer also takes none.
class CTransferObserver {
public:
    virtual ~CTransferObserver() = default;
    virtual bool OnBegin() { return true; }
    virtual void OnCancelled() {}
    virtual void OnCompleted() {}
    virtual void OnFailed() {}
    // false stops the transfer.
    virtual bool OnChunk() { return true; }
    // Four slots that observers of other kinds of transfer fill; this client calls none.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual bool IsCancelled() { return false; }
    long long m_nTotal = 0;
    long long m_nReceived = 0;
};

// A synchronous HTTP client: each call waits for the whole answer.
class CCloudTransfer {
public:
    virtual ~CCloudTransfer() = default;
    bool PostForm(const std::wstring& url, const std::wstring& body, std::wstring& response,
                  CTransferObserver* observer = nullptr);
    bool PostJson(const std::wstring& url, const std::wstring& body, std::wstring& response,
                  CTransferObserver* observer = nullptr);
    bool PostWithRetry(const std::wstring& url, const std::wstring& body, std::wstring& response,
                       CTransferObserver* observer, int attempts, bool json);
    bool GetString(const std::wstring& url, std::wstring& response, CTransferObserver* observer = nullptr);
    bool GetStringWithRetry(const std::wstring& url, std::wstring& response, CTransferObserver* observer,
                            int attempts);
    bool DownloadFile(const std::wstring& url, const std::wstring& localPath,
                      CTransferObserver* observer = nullptr);
    bool DownloadFileWithRetry(const std::wstring& url, const std::wstring& localPath,
                               CTransferObserver* observer, int attempts);
    // A download whose body may be the service's error reply instead of the file.
    bool DownloadFileChecked(const std::wstring& url, const std::wstring& localPath,
                             CTransferObserver* observer = nullptr);
    bool DownloadFileCheckedWithRetry(const std::wstring& url, const std::wstring& localPath,
                                      CTransferObserver* observer, int attempts);
    bool IsServerReachable(const std::wstring& url);
    static bool IsHttpsUrl(const std::wstring& url);
    static std::wstring BuildUserAgent();
    // The text body of an open request's answer, which must have status 200.
    bool ReadResponse(void* request, std::wstring& response);
    // Each backslash, "u" and four hexadecimal digits becomes the one UTF-16
    // code unit they name.
    static void UnescapeUnicode(std::wstring& text);
    int m_nTimeout = 15000;
    // The status of the last answer that was not 200, or the error of the last failed call.
    int m_nLastStatus = 200;
    // The text operations hand back the answer with its \u escapes decoded.
    // A caller that parses JSON keeps them (true): decoded first, an escaped
    // quote would end a string early and bring in keys of its own.
    bool m_bKeepEscapes = false;

private:
    bool SendText(const wchar_t* verb, const std::wstring& url, const wchar_t* contentType,
                  const std::wstring& body, std::wstring& response, CTransferObserver* observer);
    bool Download(const std::wstring& url, const std::wstring& localPath, CTransferObserver* observer,
                  bool checked);
};

// The folder "Update" beside the running setup program, made when missing.
std::wstring GetUpdateFolder();

std::wstring RequestAdSetting(const std::wstring& base, const std::wstring& version,
                              const std::wstring& language, const std::wstring& channel);
// The service's answer comes back as it was sent, \u escapes kept for the JSON parser.
bool PostSignedForm(const std::wstring& base, const std::wstring& path, const CommandLineMap& parameters,
                    std::wstring& response);
bool ParseAdSettingResponse(const std::wstring& text, std::vector<AdSetting>& list, AdSettingError* error);
// The address of the information page, or empty when the service's address
// is not a web address.
std::wstring BuildInfoPageAddress(const std::wstring& targetUrl, const std::wstring& language,
                                  const std::wstring& version);
