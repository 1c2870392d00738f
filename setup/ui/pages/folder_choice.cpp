#include "ui/pages/folder_choice.h"

#include "engine/engine.h"
#include "engine/texts.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Opens the browser on the caller's folder and shows the selected folder's
// path as status text.
int CALLBACK BrowseFolderCallback(HWND window, UINT msg, LPARAM lParam, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
        SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, data);
    } else if (msg == BFFM_SELCHANGED && lParam) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

}  // namespace

std::wstring TidyTyped(const std::wstring& text)
{
    return TrimRight(TrimRight(text, L" \t\r\n"), L".");
}

// The folder goes in by replacement, never as part of a format.
std::wstring NotEmptyText()
{
    return ReplaceAll(Text(texts::kFolderNotEmpty), L"%s", SetupState.targetDir);
}

int ValidateFolder(std::wstring& folder)
{
    size_t p;
    // The leading pair names a network folder (\\server\share\...): it stays.
    while ((p = folder.find(L"\\\\", 1)) != std::wstring::npos) folder.erase(p, 1);
    while ((p = folder.find(L"\\ ")) != std::wstring::npos) folder.erase(p);
    while ((p = folder.find(L" \\")) != std::wstring::npos) folder.erase(p);
    if (!folder.empty() && folder.back() == L'\\') folder = TrimRight(folder, L"\\") + L"\\";
    if (PathIsFileSpecW(folder.c_str())) return IDS_PATH_INPUT_ERROR;
    if (PathIsRootW(folder.c_str())) return IDS_PATH_IS_DRIVE_ROOT;
    size_t colon = folder.find(L':');
    size_t backslash = folder.find(L'\\');
    bool drive = colon == 1 && backslash == 2;
    if (!drive && !(colon != 1 && backslash == 0)) return IDS_PATH_INPUT_ERROR;
    std::wstring rest = folder.substr(drive ? 3 : 2);
    if (rest.find_first_of(L"/:*?<>|\"") != std::wstring::npos) return IDS_PATH_INVALID_CHARS;
    // The install composes longer names below the folder: refuse what would
    // no longer fit rather than fail half-way through the run, as the
    // silent road does.
    if (folder.size() > kMaxTargetDirChars) return IDS_PATH_INPUT_ERROR;
    return 0;
}

std::wstring FolderFromBrowser(std::wstring chosen, const std::wstring& productName)
{
    size_t first = chosen.find_first_not_of(L" \t");
    chosen = first == std::wstring::npos ? std::wstring() : chosen.substr(first);
    chosen = TrimRight(TrimRight(TrimRight(chosen, L" \t"), L"."), L"\\");
    bool named = chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, L"2025") == 0;
    if (!named && chosen != productName) chosen += L"\\" + productName;
    return chosen;
}

bool BrowseForFolder(HWND owner, const std::wstring& start, UINT flags, std::wstring& chosen)
{
    std::wstring title = Text(texts::kSelectInstallFolder);
    HRESULT ole = OleInitialize(nullptr);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = flags;
    info.lpfn = &BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE picked = SHBrowseForFolderW(&info);
    wchar_t folder[MAX_PATH] = {};
    bool converted = picked && SHGetPathFromIDListW(picked, folder);
    if (picked) CoTaskMemFree(picked);
    if (SUCCEEDED(ole)) OleUninitialize();
    if (converted) chosen = folder;
    return converted;
}
