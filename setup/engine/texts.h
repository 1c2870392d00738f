// Texts by number from the resource library, each with its English default.
#pragma once

#include <string>

#include "../classlib/classlib.h"

class CResString {
public:
    CResString(int id, const wchar_t* defaultText);
    const std::wstring& GetText();

private:
    int m_nId;
    const wchar_t* m_pDefault;
    std::wstring m_text;
};

// One lookup: the text of the resource library, else the default.
std::wstring Text(int id, const wchar_t* defaultText);

// Loads the resource library from the program's own folder (never from the
// search path, where a planted copy could stand in for it).
HINSTANCE LoadResourceLibrary();
// Loads the library for the texts unless they have it; a library that cannot
// be loaded is reported on standard output. Always 1.
int LoadResourceModule();

namespace texts {
// English defaults of the texts the engine shows or writes.
inline constexpr const wchar_t* k1996 = L"Vorlane";
inline constexpr const wchar_t* k1997 = L"Pellwick Company";
inline constexpr const wchar_t* k1998 = L"https://www.pellwick.com/";
inline constexpr const wchar_t* k1999 = L"";
inline constexpr const wchar_t* k2001 = L"There is not enough disk space.";
inline constexpr const wchar_t* k2002 =
    L"Get disk space failed.\nYou do not have sufficient security privileges to install software on this "
    L"computer.Please contact your system administrator or log off and log-in again as an administrator.";
inline constexpr const wchar_t* k2003 = L"Error\xFF1AUnable to Create the registry information!";
inline constexpr const wchar_t* k2005 = L"File :'%s' does not exist!";
inline constexpr const wchar_t* k2007 = L"Error\xFF1AUnable to query the registry information!";
inline constexpr const wchar_t* k2008 = L"Uninstall Vorlane 2025";
inline constexpr const wchar_t* k2009 =
    L"You do not have sufficient security privileges to install software on this computer.Please contact "
    L"your "
    L"system administrator or log off and log-in again as an administrator.";
inline constexpr const wchar_t* k2010 =
    L"Vorlane is running,please close the application and then try again.";
inline constexpr const wchar_t* k2011 =
    L"A 64-bit version of Vorlane 2025 has been installed , Please uninstall it before installing the 32-bit "
    L"version.";
inline constexpr const wchar_t* k2012 = L"Msi Install Failed!";
inline constexpr const wchar_t* k2013 = L"Failed to uninstall!";
inline constexpr const wchar_t* k2014 =
    L"You are trying to uninstall Vorlane. Once the operation is determined to be irreversible, please save "
    L"the "
    L"data properly. Are you sure to uninstall Vorlane?";
inline constexpr const wchar_t* k2015Product = L"Vorlane2025";
inline constexpr const wchar_t* k2015Title = L"Vorlane 2025";
inline constexpr const wchar_t* k2017 = L"Failed to Register,Please reinstall!";
inline constexpr const wchar_t* k2019 = L"Office OLE Drawing Object Converter";
inline constexpr const wchar_t* k2021 =
    L"Another instance of this setup is already running. Please wait for the other instance to finish and "
    L"then "
    L"try again.";
inline constexpr const wchar_t* k2022 = L"Vorlane2025";
inline constexpr const wchar_t* k2023 =
    L"A 32-bit version of Vorlane 2025 has been installed , Please uninstall it before installing the 64-bit "
    L"version.";
inline constexpr const wchar_t* k2024 =
    L"The 64-bit version of Vorlane 2025 cannot be installed on a 32-bit operating system.";
inline constexpr const wchar_t* k2027 = L"Path input error, please input again.";
inline constexpr const wchar_t* k2028 =
    L"Invalid characters in path name.\nThe following characters are not valid in path names: / : * ? \" < > "
    L"|";
inline constexpr const wchar_t* k2033 = L"Failed to install,Please reinstall!";
inline constexpr const wchar_t* k2037 =
    L"Microsoft .NET Framework 4.0 Client Package or greater needs to be installed for this installation to "
    L"continue.";
inline constexpr const wchar_t* k2043 = L"AutoCAD Tool Palettes Import Tool";
inline constexpr const wchar_t* k2045 =
    L"The operating system version is too low, the software may not be installed normally.Please read the "
    L"system "
    L"requirements in the software installation program.";
inline constexpr const wchar_t* k2046 =
    L"Vorlane 2025 has been installed. You need to uninstall it before installing this version. Do you want "
    L"to "
    L"uninstall?";
inline constexpr const wchar_t* k2060 = L"Attach Digital Signatures";
inline constexpr const wchar_t* k2061 = L"The System Lost Files %s ,The Software Cannot Start!";
inline constexpr const wchar_t* k2201 = L"OK";
inline constexpr const wchar_t* k2203 = L"Cancel";
inline constexpr const wchar_t* k2208 = L"Retry";
inline constexpr const wchar_t* k2209 = L"Force closed";
// Texts of the wizard pages.
inline constexpr const wchar_t* k2026 = L"%s is not empty. Are you sure you want to install to this position?";
inline constexpr const wchar_t* k2029 = L"The software is not installed on the disk root directory, please input again.";
inline constexpr const wchar_t* k2039 = L"Insalling Vorlane and Help...";
inline constexpr const wchar_t* k2040 = L"Installing Vorlane Colllbaration System...";
inline constexpr const wchar_t* k2041 = L"Registering environment variables and writing registry information...";
inline constexpr const wchar_t* k2047 = L"Unstalling...";
inline constexpr const wchar_t* k2053 =
    L"After exiting the modification program of Vorlane 2025, you will not be able to continue executing this "
    L"program. Are you sure to exit?";
inline constexpr const wchar_t* k2055 =
    L"After exiting the installation and maintenance program of Vorlane 2025, you will not be able to continue "
    L"executing this program. Are you sure to exit?";
inline constexpr const wchar_t* k2057 =
    L"After exiting the installation program of Vorlane 2025, you will not be able to continue executing this "
    L"program. Are you sure to exit?";
inline constexpr const wchar_t* k2058 = L"Overall progress...";
inline constexpr const wchar_t* k2059 =
    L"Vorlane 2025 Maintenance Program allows you to modify, repair and uninstall the software.";
}  // namespace texts
