#include "engine/engine.h"
#include "engine/texts.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

int CheckDiskSpace(const std::wstring& folder, HWND page)
{
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) {
        PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kDiskSpaceUnknown), page);
        return 0;
    }
    if (available.QuadPart >= 524288000ULL) return 1;
    PromptFromWorker(PROMPT_OK_ONLY, Text(texts::kDiskSpaceLow), page);
    return 2;
}

bool DirectoryExists(const std::wstring& path)
{
    return FileExists(path);
}

bool IsFolderEmptyOrMissing(const std::wstring& folder)
{
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // A file of that name is no empty folder: installing there would fail.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) {
            empty = false;
            break;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return empty;
}

int CreateDirectoryTree(const std::wstring& path)
{
    std::wstring prefix;
    size_t limit =
        path.size() < static_cast<size_t>(kPathChars) ? path.size() : static_cast<size_t>(kPathChars);
    // On a network folder (\\server\share\...) the server and the share are
    // there or not; no folder can be made of them. Folders start below.
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    size_t firstMade = 0;
    if (path.size() > 2 && separator(path[0]) && separator(path[1])) {
        size_t server = path.find_first_of(L"\\/", 2);
        size_t share = server == std::wstring::npos ? server : path.find_first_of(L"\\/", server + 1);
        firstMade = share == std::wstring::npos ? path.size() : share + 1;
    }
    for (size_t i = 0; i < limit; ++i) {
        wchar_t c = path[i];
        if (separator(c) && i >= firstMade) {
            if (!FileExists(prefix)) {
                if (prefix.empty() || !CreateDirectoryW(prefix.c_str(), nullptr)) return 0;
                WriteInstallLog(L"CreateDirectory: \"" + prefix + L"\" (0)");
                WriteInstallLog(L"CreateDirectory: \"" + prefix + L"\" created");
            }
        }
        prefix.push_back(c);
    }
    return 1;
}

namespace {
bool SpecialFolder(int csidl, std::wstring& out)
{
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &item)) || !item) return false;
    wchar_t path[MAX_PATH] = {};
    bool ok = SHGetPathFromIDListW(item, path) != FALSE;
    CoTaskMemFree(item);
    if (ok) out = path;
    return ok;
}
}  // namespace

bool GetCommonDesktopFolder(std::wstring& out)
{
    return SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY, out);
}
bool GetQuickLaunchFolder(std::wstring& out)
{
    if (!SpecialFolder(CSIDL_APPDATA, out)) return false;
    out += L"\\Microsoft\\Internet Explorer\\Quick Launch";
    return true;
}
bool GetCommonProgramsFolder(std::wstring& out)
{
    return SpecialFolder(CSIDL_COMMON_PROGRAMS, out);
}
bool GetCommonFilesFolder(std::wstring& out)
{
    return SpecialFolder(CSIDL_PROGRAM_FILES_COMMON, out);
}

DWORD CALLBACK RichEditStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read)
{
    auto* file = reinterpret_cast<InMemoryFile*>(cookie);
    size_t left = file->bytes.size() - std::min(file->position, file->bytes.size());
    size_t n = std::min(left, static_cast<size_t>(std::max<LONG>(count, 0)));
    memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *read = static_cast<LONG>(n);
    return 0;
}

std::wstring Get3DMouseConfigDir()
{
    // Read access, not full access: the driver's key is only read, and one
    // that lets the setup read but not write would otherwise skip the copy.
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\3Dconnexion\\3DxWare\\", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    wchar_t home[kPathChars] = {};
    DWORD size = sizeof home - sizeof(wchar_t);
    LONG rc =
        RegQueryValueExW(key, L"Home Directory", nullptr, nullptr, reinterpret_cast<BYTE*>(home), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return {};
    std::wstring folder = std::wstring(home) + L"cfg\\";
    if (!FileExists(folder)) CreateDirectoryTree(folder);
    return folder;
}

bool Install3DMouseConfig()
{
    if (!IsWindows10OrLater()) return false;
    std::wstring source =
        SetupState.targetDir + L"\\plugins\\v3dconn.bundle\\contents\\resources\\Win10\\v3dconn.xml";
    if (!FileExists(source)) return false;
    std::wstring folder = Get3DMouseConfigDir();
    if (folder.empty()) return false;
    return CopyFileW(source.c_str(), (folder + L"v3dconn.xml").c_str(), FALSE) != FALSE;
}

namespace {
// Where the folders of a path begin: after "C:\" on a drive, after
// "\\server\share\" on a network share, whose own two names cannot be made.
// 0 for a path of neither form, or a share with no folder below it.
size_t FoldersBegin(const std::wstring& path)
{
    if (path.size() >= 3 && IsCharAlphaW(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
    if (path.size() <= 2 || path[0] != L'\\' || path[1] != L'\\') return 0;
    size_t server = path.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    if (server == 2 || share == std::wstring::npos || share == server + 1 || share + 1 >= path.size())
        return 0;
    return share + 1;
}
}  // namespace

int CheckTargetPath(const std::wstring& path)
{
    if (path.size() > kMaxTargetDirChars) return IDS_PATH_INPUT_ERROR;
    size_t folders = FoldersBegin(path);
    if (folders == 0) return IDS_PATH_INPUT_ERROR;
    for (size_t i = 0; i < path.size(); ++i) {
        wchar_t c = path[i];
        if (c < 32 || wcschr(L"/*?\"<>|", c) || (c == L':' && !(folders == 3 && i == 1)))
            return IDS_PATH_INVALID_CHARS;
    }
    if (path.find(L"\\\\", 1) != std::wstring::npos) return IDS_PATH_INPUT_ERROR;
    // A file where the folder or one of its parents has to be: every copy
    // into the folder would fail, and nothing could be installed there.
    for (size_t end = folders; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != L'\\') continue;
        DWORD attributes = GetFileAttributesW(path.substr(0, end).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return IDS_PATH_INPUT_ERROR;
    }
    return 0;
}

FolderRoot InstallFolderRoot(const std::wstring& folder)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    auto endsName = [&](size_t i) { return i == folder.size() || separator(folder[i]); };
    wchar_t letter = folder.empty() ? 0 : static_cast<wchar_t>(folder[0] | 0x20);
    if (folder.size() >= 2 && letter >= L'a' && letter <= L'z' && folder[1] == L':' && endsName(2))
        return {FolderRoot::kDrive, folder.substr(0, 2)};
    if (folder.size() < 2 || !separator(folder[0]) || !separator(folder[1])) return {};
    size_t server = 2;
    while (!endsName(server)) ++server;
    if (server == 2 || server == folder.size()) return {};
    size_t share = server + 1;
    while (!endsName(share)) ++share;
    if (share == server + 1) return {};
    return {FolderRoot::kShare, folder.substr(0, share)};
}

bool TargetRootAnswers(const std::wstring& folder)
{
    FolderRoot root = InstallFolderRoot(folder);
    if (root.kind == FolderRoot::kNone) {
        SetStepFailure(L"the install folder " + folder + L" names neither a drive nor a network share");
        return false;
    }
    if (root.kind == FolderRoot::kShare)
        WriteSetupLog(L"silent install: asking the share " + root.name + L" of the install folder " + folder);
    // A drive without a medium (an empty card reader or DVD drive) would
    // raise a system error box that nobody is there to close.
    DWORD errorMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &errorMode);
    bool answers = IsDirectory(root.name + L"\\");
    // A letter among the machine's drives whose root cannot be read is a
    // drive without its medium; a letter that is none is no drive at all.
    bool letterAssigned = false;
    if (root.kind == FolderRoot::kDrive)
        letterAssigned = ((GetLogicalDrives() >> ((root.name[0] | 0x20) - L'a')) & 1u) != 0;
    SetThreadErrorMode(errorMode, nullptr);
    if (answers) return true;
    if (root.kind == FolderRoot::kShare)
        SetStepFailure(L"the share " + root.name + L" of the install folder " + folder + L" does not answer");
    else
        SetStepFailure(L"the drive " + root.name + L" of the install folder " + folder +
                       (letterAssigned ? L" is not ready" : L" is not there"));
    return false;
}

bool GetCommonFilesX86Folder(std::wstring& out)
{
    return SpecialFolder(CSIDL_PROGRAM_FILES_COMMONX86, out);
}

namespace {
// true when the folder keeps a file somewhere below it.
bool DeleteEmptyFolders(const std::wstring& folder)
{
    bool fileSeen = false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link to a folder elsewhere is not walked: its target is not part of this tree.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                DeleteEmptyFolders(path);
                if (!fileSeen) RemoveDirectoryW(path.c_str());
            } else {
                fileSeen = true;
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    if (!fileSeen) RemoveDirectoryW(folder.c_str());
    return fileSeen;
}
}  // namespace

void DeleteDirectoryTree(const std::wstring& folder)
{
    if (DirectoryExists(folder)) DeleteEmptyFolders(folder);
}

bool TakeTargetDirArgument(const CommandLineMap& commandLine)
{
    auto it = commandLine.find(L"TARGETDIR");
    if (it == commandLine.end()) return true;
    std::wstring folder = StripQuotesAndBackslashes(it->second);
    if (int complaint = CheckTargetPath(folder)) {
        SetStepFailure(L"TARGETDIR " + folder + L" is not a folder the product can be installed in");
        ShowPrompt(PROMPT_OK_ONLY, complaint == IDS_PATH_INVALID_CHARS ? Text(texts::kPathInvalidChars)
                                                                       : Text(texts::kPathInputError));
        return false;
    }
    SetupState.targetDir = folder;
    return true;
}
