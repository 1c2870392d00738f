// The Setup.ini reader: the settings of the distribution beside the program
// into SetupState.
#pragma once

#include <string>

// Highest number of package sections a Setup.ini may declare.
constexpr int kMaxPackages = 256;

enum class IniResult { Ok, Missing, Unreadable, Invalid };

struct IniStatus {
    IniResult result = IniResult::Ok;
    std::wstring problem;  // what is wrong, for the error shown to the user
};

// Reads Setup.ini beside the running program into SetupState.
int ReadSetupIni();
// The same, with the reason when the file is missing, unreadable or holds a
// value that the program cannot take.
IniStatus ReadSetupIniChecked();
// Reads the package sections of an ini file into SetupState.packages.
IniStatus ReadPackages(const std::wstring& iniPath);

// Remembers targetDir in the setup folder's Setup.ini as the destination of
// this system's kind ([x86] on a 32-bit system or for the 64-bit package, else [x64]).
bool WriteSetupDestination();

// Windows locale id of a Setup.ini language code.
std::wstring LcidOfLanguage(const std::wstring& lowerLanguage);
