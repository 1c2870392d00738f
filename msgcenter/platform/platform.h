// What the connection manager needs of the operating system: program and
// data folders, profile (INI) values and text conversion.
#pragma once

#include <functional>
#include <string>

#include "vr_cstring.h"

namespace vrplatform {

// Separator between folder and file names.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

// Longest path the manager handles, terminating zero included.
constexpr size_t kMaxPath = 260;

// Full path of the running program; empty when it cannot be found.
std::wstring ModuleFileName();
// The user's local application-data folder; empty when unknown.
std::wstring LocalAppDataFolder();
// Joins a folder and a name; false (and `dst` unchanged) when the result
// does not fit kMaxPath.
bool CombinePath(wchar_t* dst, const wchar_t* dir, const wchar_t* file);
bool FileExists(const std::wstring& path);

// Profile reads, section and key names compared without case. A line that
// cannot be read (no "=", or on Linux longer than 199 characters) is
// skipped; the rest of the file still counts.
std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                               const wchar_t* fallback, size_t capacity = kMaxPath);
int ReadProfileInt(const std::wstring& path, const wchar_t* section, const wchar_t* key, int fallback);

// Wide text to the multibyte form sent to the server (the ANSI code page on
// Windows, UTF-8 elsewhere).
std::string ToMultiByte(const std::wstring& text);

// Runs `work` on a thread of its own that nobody waits for, without letting
// it outlive this library's code: on Windows the thread keeps the module
// loaded until it has ended, so a FreeLibrary meanwhile unloads it only
// then; on Linux the library's unloading, and the end of the process, wait
// for it.
void RunOnOwnThread(std::function<void()> work);

}  // namespace vrplatform
