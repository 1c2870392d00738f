// Small helpers every part of the program uses: wide-text tidying and
// conversion, file tests, and the program's own folder.
#pragma once

#include <string>

// Folder of the running program without a trailing backslash.
std::wstring ModuleFolder();

std::wstring Trim(const std::wstring& text);
// The text without the given characters at its end.
std::wstring TrimRight(std::wstring text, const wchar_t* characters);
std::wstring ToLower(std::wstring text);
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool FileExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
std::wstring Format(const wchar_t* format, ...);
// The text in the given code page; characters it lacks become its default character.
std::string WideToCodePage(const std::wstring& text, unsigned int codePage);
std::string ToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& bytes);
