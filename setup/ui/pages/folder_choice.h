// The install folder as the welcome and options pages take it: typed or
// chosen in the shell's folder browser, checked, and the question asked when
// it already holds files.
#pragma once

#include <string>

#include <windows.h>

// Trailing white space, then trailing dots: what a typed folder loses first.
std::wstring TidyTyped(const std::wstring& text);
// The folder check of the welcome and options pages: 0 when the folder can
// be used (tidied in place), else the text id of the complaint (2027, 2028
// or 2029).
int ValidateFolder(std::wstring& folder);
// Where the folder browser's choice lands: trimmed, and the product's folder
// name appended unless the folder already names it.
std::wstring FolderFromBrowser(std::wstring chosen, const std::wstring& productName);
// The shell's folder browser over the owner, opened on start, with the
// selected path as status text; false when cancelled or the choice is no
// file-system folder.
bool BrowseForFolder(HWND owner, const std::wstring& start, UINT flags, std::wstring& chosen);
// The question (text 2026) asked before installing into SetupState.targetDir
// when it is not empty.
std::wstring NotEmptyText();
