/*
 * Loads Setup.ini from the program's folder into SetupState and can write the chosen destination
 * back. ReadSetupIniChecked first makes sure that the file exists, opens and has a [SETUP]
 * section, then reads everything through one IniReader, which remembers the first overlong value.
 * Reading goes on after such a problem, so SetupState is filled even when the result is Invalid,
 * and callers must look at the status. WriteSetupDestination relies on the setupDir and targetDir
 * left there by the read.
 */
#include "engine/setup_ini.h"

#include "engine/setup_state.h"
#include "engine/texts.h"

#include <vector>

// The plain codes are compared exactly, so the caller lowers the text first: zh_cn gives 2052,
// while ZH_CN would fall through to 1033, the answer for every unlisted code.
std::wstring LcidOfLanguage(const std::wstring& lower)
{
    if (lower == L"zh_cn" || EqualsNoCase(lower, L"Lanvor_CN")) return L"2052";
    if (lower == L"zh_tw" || EqualsNoCase(lower, L"Lanvor_TW")) return L"1028";
    if (lower == L"fr_fr") return L"1036";
    if (lower == L"ozmira" || lower == L"ja_jp") return L"1041";
    if (lower == L"de_de") return L"1031";
    if (lower == L"it_it") return L"1040";
    if (lower == L"ko_kr") return L"1042";
    if (lower == L"es_es") return L"3082";
    return L"1033";
}

namespace {

// Reads one text key for a buffer of 260 characters: 259 and the terminator.
// A longer value is refused rather than used cut short (a cut folder or file
// name would install elsewhere). The profile function reports a cut value
// with the length of a full buffer, so the reading buffer is larger than
// the limit: a value of exactly 259 characters must not look cut.
class IniReader {
public:
    // Nothing is opened here; each read passes the path to the profile functions again.
    explicit IniReader(std::wstring path) : m_path(std::move(path)) {}

    std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* def)
    {
        wchar_t buffer[kPathChars + 2] = {};
        // With room for 262 characters, a cut value reports 261. A value of 259 passes, while 260
        // fits the buffer but is still refused. The text is returned even then, so the refusal
        // shows only in Problem().
        DWORD n = GetPrivateProfileStringW(section, key, def, buffer, kPathChars + 2, m_path.c_str());
        if (n > kPathChars - 1 && m_problem.empty())
            m_problem =
                Format(L"the value of [%ls] %ls is longer than %d characters", section, key, kPathChars - 1);
        return std::wstring(buffer, n);
    }

    int Int(const wchar_t* section, const wchar_t* key, int def)
    {
        // The function returns an unsigned number; the cast brings back the sign, which lets the
        // package count be tested for less than 0.
        return static_cast<int>(GetPrivateProfileIntW(section, key, def, m_path.c_str()));
    }

    const std::wstring& Problem() const { return m_problem; }
    void SetProblem(std::wstring problem)
    {
        // The first problem is kept, so the user is told of the earliest one and later ones do not
        // replace it.
        if (m_problem.empty()) m_problem = std::move(problem);
    }

private:
    std::wstring m_path;
    std::wstring m_problem;
};

// The names arrive as one block, each ended by a null and the block by an empty name. The loop
// steps over one name and its terminator at a time and also stops at n, so an empty list gives
// false. Case and surrounding blanks are ignored.
bool HasSection(const std::wstring& path, const wchar_t* wanted)
{
    std::vector<wchar_t> names(65536);
    DWORD n = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    for (const wchar_t* name = names.data(); name < names.data() + n && *name; name += wcslen(name) + 1)
        if (EqualsNoCase(Trim(name), wanted)) return true;
    return false;
}

std::wstring StripTrailingBackslashes(std::wstring text)
{
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    return text;
}

// Shares the caller's reader, so a problem noted before this call also makes the result Invalid.
IniStatus ReadPackagesWith(IniReader& ini)
{
    IniStatus status;
    int count = ini.Int(L"packnum", L"count", 0);
    // Cleared before the count is checked, so a refused count leaves an empty list rather than the
    // packages of an earlier read.
    SetupState.packages.clear();
    SetupState.packageCount = 0;
    SetupState.shownPackageCount = 0;
    // Both limits are allowed: 0 gives an empty list and 256 passes, while 257 is refused before
    // any memory is reserved for it.
    if (count < 0 || count > kMaxPackages) {
        status.result = IniResult::Invalid;
        status.problem = Format(L"[packnum] count is %d; it must lie between 0 and %d", count, kMaxPackages);
        return status;
    }
    std::vector<SetupPackage> packages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Sections are numbered from 1 and the vector from 0: index 0 is read from [sub1], and a
        // count of 3 ends with [sub3].
        std::wstring section = Format(L"sub%01d", i + 1);
        SetupPackage& p = packages[static_cast<size_t>(i)];
        p.name = ini.Text(section.c_str(), L"name", L"");
        p.description = ini.Text(section.c_str(), L"description", L"");
        p.package = ini.Text(section.c_str(), L"package", L"");
        p.check = ini.Int(section.c_str(), L"check", 0);
        p.enable = ini.Int(section.c_str(), L"enable", 1);
        p.state = false;
        p.showFlag = ini.Int(section.c_str(), L"showFlag", 0);
        p.show = ini.Int(section.c_str(), L"show", 0) != 0;
        if (p.show) ++SetupState.shownPackageCount;
    }
    // The list is stored before the problem check, so an overlong name yields Invalid with the
    // packages still in place.
    SetupState.packages = std::move(packages);
    SetupState.packageCount = count;
    if (!ini.Problem().empty()) {
        status.result = IniResult::Invalid;
        status.problem = ini.Problem();
    }
    return status;
}

}  // namespace

IniStatus ReadPackages(const std::wstring& iniPath)
{
    // A fresh reader, so only problems of this read count.
    IniReader ini(iniPath);
    return ReadPackagesWith(ini);
}

IniStatus ReadSetupIniChecked()
{
    IniStatus status;
    SetupState.setupDir = ModuleFolder();
    std::wstring path = SetupState.setupDir + L"\\Setup.ini";
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Any failure to get the attributes counts as Missing. A folder of that name does exist and
    // ends as Unreadable instead.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        status.result = IniResult::Missing;
        return status;
    }
    // The profile functions read an unreadable file as empty, which would
    // install with defaults nobody chose.
    HANDLE file = (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        status.result = IniResult::Unreadable;
        status.problem = L"Setup.ini cannot be read";
        return status;
    }
    CloseHandle(file);
    if (!HasSection(path, L"SETUP")) {
        // No configuration at all (random bytes, another program's file):
        // every value would be a default nobody chose.
        status.result = IniResult::Invalid;
        status.problem = L"Setup.ini has no [SETUP] section";
        return status;
    }

    IniReader ini(path);
    // The product name comes from the resource library, not from Setup.ini. A text of blanks only
    // is trimmed to nothing and replaced by the fixed name.
    std::wstring name = Trim(Text(texts::kProductTitleJoined));
    SetupState.productName = name.empty() ? L"Vorlane 2025" : name;

    std::wstring company = Trim(ini.Text(L"SETUP", L"COMPANYNAME", L""));
    SetupState.companyName = company.empty() ? L"Pellwick" : company;
    std::wstring version = Trim(ini.Text(L"SETUP", L"VERSION", L""));
    SetupState.version = version.empty() ? L"25.4" : version;

    SetupState.wow64 = ini.Int(L"SETUP", L"WOW64", 0);
    std::wstring dest;
    if (SetupState.wow64 == 1)
        dest = ini.Text(L"SETUP", L"PATH", L"C:\\Program Files\\Pellwick\\Vorlane2025\\");
    else if (SetupState.nativeX64 == 1)
        dest = ini.Text(L"x64", L"SETUP_DEST", L"C:\\Program Files (x86)\\Pellwick\\Vorlane2025");
    else
        dest = ini.Text(L"x86", L"SETUP_DEST", L"C:\\Program Files\\Pellwick\\Vorlane2025");
    // Later code puts this folder between quotes on a command line, where a backslash before the
    // closing quote would do harm.
    SetupState.targetDir = StripTrailingBackslashes(Trim(dest));

    SetupState.languageRaw = ini.Text(L"RES", L"LANGUAGE", L"");
    // Lowered before the locale lookup, which needs it; languageRaw keeps the spelling of the
    // file.
    SetupState.language = ToLower(SetupState.languageRaw);
    SetupState.lcid = LcidOfLanguage(SetupState.language);
    SetupState.netTest = ini.Int(L"RES", L"NetTest", 0);

    // The result is held back until the other settings are read, and then returned ahead of any
    // other problem.
    IniStatus packages = ReadPackagesWith(ini);

    SetupState.classic = ini.Int(L"SETUP", L"CLASSIC", 0);
    SetupState.num = ini.Int(L"SETUP", L"NUM", 1);
    // Only the low eight bits count, so 300 becomes 44. Red sits in the lowest byte of a COLORREF:
    // 255, 128, 0 gives 255 + 128 * 256 = 33023.
    int r = ini.Int(L"SETUP", L"TEXTCLRR", 0) & 0xFF;
    int g = ini.Int(L"SETUP", L"TEXTCLRG", 0) & 0xFF;
    int b = ini.Int(L"SETUP", L"TEXTCLRB", 0) & 0xFF;
    SetupState.textColor = static_cast<COLORREF>(r | (g << 8) | (b << 16));
    SetupState.beta = ini.Int(L"SETUP", L"BETA", 0);

    SetupState.migrateFolderName = ini.Text(L"MigrateCustomSettings", L"MIGRATEFOLDERNAME", L"");
    SetupState.migratePrevious = ini.Text(L"MigrateCustomSettings", L"MIGRATEPREVIOUS", L"");
    SetupState.migrateExport = ini.Text(L"MigrateCustomSettings", L"EXPORT", L"");
    SetupState.migrateImport = ini.Text(L"MigrateCustomSettings", L"IMPORT", L"");
    SetupState.migrateReset = ini.Text(L"MigrateCustomSettings", L"RESET", L"");
    SetupState.migrateVersion = ini.Text(L"MigrateCustomSettings", L"VERSION", L"");
    SetupState.globalServer = ini.Text(L"InfoCollection", L"GlobalServer", L"");
    SetupState.channel = ini.Text(L"InfoCollection", L"Channel", L"0000");

    // Must come after the path of Setup.ini is built and before the document paths below.
    // WriteSetupDestination also needs this backslash, as it appends the bare file name.
    SetupState.setupDir += L"\\";
    SetupState.privacyPolicyPath = SetupState.setupDir + ini.Text(L"SETUP", L"PrivacyPolicy", L"");
    SetupState.systemRequirePath = SetupState.setupDir + ini.Text(L"SETUP", L"SystemRequire", L"");
    SetupState.licenseAgreePath = SetupState.setupDir + ini.Text(L"SETUP", L"LicenseAgree", L"");
    SetupState.dependsDllList = ini.Text(L"DependsDll", L"IncludeList", L"");

    if (packages.result != IniResult::Ok) return packages;
    if (!ini.Problem().empty()) {
        status.result = IniResult::Invalid;
        status.problem = ini.Problem();
    }
    return status;
}

int ReadSetupIni()
{
    // Only a missing file gives 0; an unreadable or invalid one gives 1, so a caller that must
    // tell them apart needs ReadSetupIniChecked.
    return ReadSetupIniChecked().result == IniResult::Missing ? 0 : 1;
}

bool WriteSetupDestination()
{
    // The 64-bit package goes to [x86] even on a 64-bit system; [x64] is used only when nativeX64
    // is set and wow64 is not 1.
    const wchar_t* section = (SetupState.nativeX64 == 0 || SetupState.wow64 == 1) ? L"x86" : L"x64";
    std::wstring ini = SetupState.setupDir + L"Setup.ini";
    return WritePrivateProfileStringW(section, L"SETUP_DEST", SetupState.targetDir.c_str(), ini.c_str()) !=
           FALSE;
}
