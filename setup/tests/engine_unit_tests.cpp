// Unit tests of the engine's pure rules, run as a Windows program under Wine.
#include "engine/engine.h"
#include "engine/md5.h"
#include "engine/texts.h"
#include "ui/browser_dialogs.h"
#include "ui/pages/copy_progress_page.h"
#include "ui/pages/folder_choice.h"
#include "ui/pages/package_rows.h"
#include "tests/test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace {

// ---- command line ----

struct CommandLineCase {
    // The whole line as Windows hands it over, program path included, since dropping that path is
    // part of what is tested.
    const wchar_t* commandLine;
    // Values are expected with their quotes still on; StripQuotesAndBackslashes takes those off in
    // a separate step.
    CommandLineMap expected;
};

// Blanks outside quotes separate the pieces, and a piece counts as a pair only when there is text
// on both sides of its first equals sign. So TARGETDIR = D:\Apps falls into three pieces and
// yields nothing, while TARGETDIR=D:\a=b keeps a=b in its value. For a repeated key the last value
// wins: NUM=1 NUM=2 gives 2. Keys keep their case.
TEST(CommandLine, ProgramPathIsDroppedQuotedOrNotAndPairsSplitAtTheFirstEquals)
{
    const CommandLineCase cases[] = {
        {LR"("C:\dist\Setup.exe" TARGETDIR="D:\My Apps" NUM=44)",
         {{L"TARGETDIR", LR"("D:\My Apps")"}, {L"NUM", L"44"}}},
        // Unquoted program path: the quoted value after it is kept.
        {LR"(C:\dist\Setup.exe TARGETDIR="D:\My Apps" NUM=44)",
         {{L"TARGETDIR", LR"("D:\My Apps")"}, {L"NUM", L"44"}}},
        {LR"(C:\dist\Setup.exe)", {}},
        {LR"(Setup.exe TARGETDIR=D:\a=b)", {{L"TARGETDIR", LR"(D:\a=b)"}}},
        {LR"(Setup.exe   quiet=0    TARGETDIR = D:\Apps )", {{L"quiet", L"0"}}},
        {LR"(Setup.exe key= =value NUM=1 NUM=2)", {{L"NUM", L"2"}}},
        {LR"(Setup.exe Quiet=0 Uninstall=yes)", {{L"Quiet", L"0"}, {L"Uninstall", L"yes"}}},
        {LR"("C:\a b\Setup.exe" Uninstall=1 quiet=0)", {{L"Uninstall", L"1"}, {L"quiet", L"0"}}},
    };
    for (const auto& c : cases) {
        // The stale entry proves that the parser empties the map first; a parser that only added
        // pairs would fail in each case.
        CommandLineMap map{{L"stale", L"x"}};
        ParseCommandLine(c.commandLine, map);
        EXPECT_EQ(map, c.expected) << ToUtf8(c.commandLine);
    }
}

TEST(CommandLine, SplitKeepsQuotedBlanksAndSkipsEmptyPieces)
{
    std::vector<std::wstring> pieces{L"stale"};
    // Blanks at the start and doubled blanks give no empty pieces. The quote before e is not
    // closed, so that piece runs to the end of the line and keeps its quote.
    SplitCommandLine(LR"(  a="b c"  d "e)", L' ', pieces);
    EXPECT_THAT(pieces, testing::ElementsAre(LR"(a="b c")", L"d", L"\"e"));
}

TEST(CommandLine, TargetFolderLosesQuotesThenTrailingBackslashes)
{
    // The order matters: the two backslashes stand before the closing quote, so they are at the
    // end of the text only once the quotes are gone.
    EXPECT_EQ(StripQuotesAndBackslashes(LR"("C:\Apps\Vorlane 2025\\")"), LR"(C:\Apps\Vorlane 2025)");
    EXPECT_EQ(StripQuotesAndBackslashes(LR"(C:\Apps)"), LR"(C:\Apps)");
}

TEST(TargetPath, OnlyAbsoluteFoldersWithValidCharactersThatFitTheBuffers)
{
    const struct {
        const wchar_t* path;
        // Zero means the path is accepted; otherwise this is the id of the text that tells the
        // user what is wrong.
        int complaint;
    } cases[] = {
        {LR"(C:\Apps\Vorlane 2025)", 0},
        {LR"(C:\Apps\a|b)", IDS_PATH_INVALID_CHARS},
        {LR"(C:\Apps\a<b)", IDS_PATH_INVALID_CHARS},
        {LR"(C:\Apps\a:b)", IDS_PATH_INVALID_CHARS},
        {LR"(C:\Apps\\b)", IDS_PATH_INPUT_ERROR},
        {LR"(Apps\relative)", IDS_PATH_INPUT_ERROR},
        {LR"(\Apps)", IDS_PATH_INPUT_ERROR},
        // A folder below a network share; the share itself is no install folder.
        {LR"(\\server\share\Vorlane 2025)", 0},
        {LR"(\\server\share\Apps\Vorlane 2025)", 0},
        {LR"(\\server\share)", IDS_PATH_INPUT_ERROR},
        {LR"(\\server)", IDS_PATH_INPUT_ERROR},
        {LR"(\\\share\Apps)", IDS_PATH_INPUT_ERROR},
        {LR"(\\server\\Apps)", IDS_PATH_INPUT_ERROR},
        {LR"(\\server\share\a\\b)", IDS_PATH_INPUT_ERROR},
        {LR"(\\server\share\a:b)", IDS_PATH_INVALID_CHARS},
        {LR"(\\?\C:\Apps)", IDS_PATH_INVALID_CHARS},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckTargetPath(c.path), c.complaint) << ToUtf8(c.path);
    // This path has 303 characters, all of them valid, so only its length can be the reason for
    // the refusal.
    EXPECT_EQ(CheckTargetPath(L"C:\\" + std::wstring(300, L'a')), IDS_PATH_INPUT_ERROR);
    // The share prefix has 15 characters, so 215 in all are already too many. The limit therefore
    // lies well below the 260 of MAX_PATH.
    EXPECT_EQ(CheckTargetPath(L"\\\\server\\share\\" + std::wstring(200, L'a')), IDS_PATH_INPUT_ERROR);
}

// The root is returned as it was typed, with its letter case and slashes unchanged and no
// separator at the end. The rule differs from CheckTargetPath: a bare share is a valid root here,
// though it is refused there as a target folder. Q: alone names a drive, but Q:Apps is relative to
// that drive's current folder and has no root.
TEST(TargetPath, InstallFolderRootIsTheDriveOrShareInEveryFormTheInstallStepsTake)
{
    const struct {
        const wchar_t* folder;
        FolderRoot::Kind kind;
        const wchar_t* root;
    } cases[] = {
        {LR"(Q:\Apps\Vorlane Test)", FolderRoot::kDrive, L"Q:"},
        // A drive's root, its backslash trimmed or not, and either separator.
        {L"Q:", FolderRoot::kDrive, L"Q:"},
        {LR"(q:\)", FolderRoot::kDrive, L"q:"},
        {L"Q:/Apps/Vorlane Test", FolderRoot::kDrive, L"Q:"},
        {L"Q:/", FolderRoot::kDrive, L"Q:"},
        {LR"(\\server\share\Apps)", FolderRoot::kShare, LR"(\\server\share)"},
        // A share's root, trimmed or not; forward slashes, or both kinds.
        {LR"(\\server\share)", FolderRoot::kShare, LR"(\\server\share)"},
        {LR"(\\server\share\)", FolderRoot::kShare, LR"(\\server\share)"},
        {L"//server/share/Apps", FolderRoot::kShare, L"//server/share"},
        {LR"(\/server/share\Apps)", FolderRoot::kShare, LR"(\/server/share)"},
        // Neither: relative to a current folder, a server without its share,
        // an empty server or share name, no letter before the colon.
        {LR"(Apps\Vorlane Test)", FolderRoot::kNone, L""},
        {LR"(Q:Apps\Vorlane Test)", FolderRoot::kNone, L""},
        {LR"(\Apps\Vorlane Test)", FolderRoot::kNone, L""},
        {LR"(\\server)", FolderRoot::kNone, L""},
        {LR"(\\server\)", FolderRoot::kNone, L""},
        {LR"(\\\share\Apps)", FolderRoot::kNone, L""},
        {LR"(\\server\\Apps)", FolderRoot::kNone, L""},
        {LR"(1:\Apps)", FolderRoot::kNone, L""},
        {L":", FolderRoot::kNone, L""},
        {L"", FolderRoot::kNone, L""},
    };
    for (const auto& c : cases) {
        FolderRoot root = InstallFolderRoot(c.folder);
        EXPECT_EQ(root.kind, c.kind) << ToUtf8(c.folder);
        // The name is compared for kNone as well, where it has to be empty, so a half-recognised
        // root cannot leak out.
        EXPECT_EQ(root.name, c.root) << ToUtf8(c.folder);
    }
}

// ---- digest and signature ----

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<const wchar_t*, const wchar_t*> vectors[] = {
        {L"", L"d41d8cd98f00b204e9800998ecf8427e"},
        {L"a", L"0cc175b9c0f1b6a831c399e269772661"},
        {L"abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {L"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
        {L"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
        {L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         L"d174ab98d277d9f5a5611c2c9f419d9f"},
        {L"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         L"57edf4a22be3c955ac49da2e2107b67a"},
    };
    // With false the first argument is the text to digest; with true, as in the next test, it is
    // the path of a file.
    for (const auto& [text, digest] : vectors) EXPECT_EQ(Md5Hex(text, false), digest) << ToUtf8(text);
}

TEST(Md5, FileDigestEqualsTextDigestAndMissingFileGivesEmpty)
{
    std::wstring file = TempFolder(L"md5") + L"\\data.txt";
    WriteText(file, "message digest");
    EXPECT_EQ(Md5Hex(file, true), L"f96b697d7cb7938d525a2f31aaf161d0");
    // An unreadable file gives an empty string, which differs from the digest of empty content,
    // d41d8cd9 and so on. Callers can therefore tell a failed read from an empty file.
    EXPECT_EQ(Md5Hex(file + L".missing", true), L"");
}

TEST(Md5, ByteStringAndStreamGiveTheDigestOfTheBytes)
{
    // A zero byte is data like any other, and the text is not converted.
    const std::string bytes("a\0\xe9", 3);
    // The length is passed along with the pointer because the second of the three bytes is zero;
    // code that looked for a terminator would digest only the a.
    std::string expected = Md5HexOfBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(expected, "d1ad9e001af7084c2901687cc300e21c");
    EXPECT_EQ(Md5HexOfString(bytes), expected);
    EXPECT_EQ(Md5HexOfString(""), "d41d8cd98f00b204e9800998ecf8427e");

    Md5Context context;
    std::ostringstream unfinished;
    unfinished << context;
    // Before Finish there is no digest to print, so streaming the context adds nothing instead of
    // a half-computed value.
    EXPECT_EQ(unfinished.str(), "");
    context.Update(reinterpret_cast<const unsigned char*>("message "), 8);
    // The 8 and 6 bytes together are the 14 of "message digest", so the result must equal the
    // digest in the table above: how the input is cut must not matter.
    context.Update(reinterpret_cast<const unsigned char*>("digest"), 6);
    context.Finish();
    std::ostringstream out;
    out << "md5=" << context << ";";
    EXPECT_EQ(out.str(), "md5=f96b697d7cb7938d525a2f31aaf161d0;");
}

TEST(Signature, KnownVectors)
{
    // The fixed digests pin the whole signing rule, upper-case result included. The tests below
    // rebuild the signed text and so show which part of the rule has changed.
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L"1"}, {L"b", L"2"}}), L"E31D89300D2848D233E2C4BA06205F9C");
    CommandLineMap ad{{L"clientType", L"DF_Vorlane"},
                      {L"clientVersion", L"25.4"},
                      {L"channelNo", L"0000"},
                      {L"language", L"zh_cn"},
                      {L"type", L"7"},
                      {L"ts", L"1700000000000"}};
    EXPECT_EQ(SignRequest(L"/api/v3/adSetting", ad), L"C64EE93A851A6D9851E29C19F46D26EC");
    // An empty value changes the signature because such a parameter is left out of the signed
    // text, as the last check of the next test shows.
    ad[L"channelNo"] = L"";
    EXPECT_EQ(SignRequest(L"/api/v3/adSetting", ad), L"40EA78CB6E2CA959EEC75F630D45F443");
}

// Rebuilds an expected signature from its plain text. Md5Hex returns lower-case digits while
// SignRequest returns upper-case ones, so the digest is raised in place before the two are
// compared.
std::wstring UpperMd5(const wchar_t* text)
{
    std::wstring digest = Md5Hex(text, false);
    CharUpperBuffW(digest.data(), static_cast<DWORD>(digest.size()));
    return digest;
}

// The signed text is the path, a question mark, the sorted pairs and a final key. The key is the
// value of utoken if there is one, otherwise the value of the first sorted pair: a=1, b=2 gives
// key=1. A parameter called sign is left out whatever its letter case.
TEST(Signature, SignedTextRules)
{
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L"1"}, {L"b", L"2"}, {L"SiGn", L"zz"}}),
              UpperMd5(L"/p?a=1&b=2&key=1"));
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L"1"}, {L"b", L"2"}, {L"utoken", L"T"}}),
              UpperMd5(L"/p?a=1&b=2&utoken=T&key=T"));
    // Only the exact-case key is the user token.
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L"1"}, {L"b", L"2"}, {L"UTOKEN", L"T"}}),
              UpperMd5(L"/p?UTOKEN=T&a=1&b=2&key=T"));
    // The pairs are ordered as whole texts, not by name alone: a-b=2 comes before a=1 because the
    // hyphen sorts before the equals sign. That makes a-b the first pair, so the key is 2.
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L"1"}, {L"a-b", L"2"}}), UpperMd5(L"/p?a-b=2&a=1&key=2"));
    // When no pair is left, the text ends at the question mark and there is no key part.
    EXPECT_EQ(SignRequest(L"/p", {{L"a", L""}}), UpperMd5(L"/p?"));
}

TEST(Signature, TimestampIsWholeSecondsInMilliseconds)
{
    std::wstring ts = MakeTimestamp();
    // This has to stop the test on failure: with fewer than three digits the subtraction below
    // would wrap round and substr would throw. Thirteen digits is the length of a value such as
    // 1700000000000.
    ASSERT_GE(ts.size(), 13u);
    EXPECT_EQ(ts.substr(ts.size() - 3), L"000");
    EXPECT_EQ(ts.find_first_not_of(L"0123456789"), std::wstring::npos);
}

// ---- advertising reply and page address ----

struct ReplyCase {
    const wchar_t* reply;
    bool ok;
    // Checked only for replies that parse; a refused reply is judged by its error code alone.
    size_t entries;
    // Null skips the comparison, as is needed for replies with no entry to look at.
    const wchar_t* firstTarget;
    // A refusal sent by the server keeps its own number, so code "12" gives 12. Malformed JSON or
    // a value of the wrong type gives -1.
    int errorCode;
};

// The type of a value matters as much as the value. The code must be a string, so a plain 0 is
// refused, and isTagAdd must be a number, so "1" is refused. An rs that is absent or is not an
// array still counts as success, with no entries.
TEST(AdReply, ParsedAsJsonWithTypedKeys)
{
    const ReplyCase cases[] = {
        {LR"({"code":"0","msg":"ok","rs":[{"adId":"1","targetUrl":"https://ads.example/p","isTagAdd":0,"openType":2,
             "icons":[{"height":"48","width":"32","imgUrl":"i.png"}]},{"targetUrl":"https://b"}]})",
         true, 2, L"https://ads.example/p", 0},
        {LR"({"code":0,"rs":[{"targetUrl":"https://a"}]})", false, 0, nullptr, -1},
        {LR"({"code":"0","rs":[{"targetUrl":"https://a","isTagAdd":"1"}]})", false, 0, nullptr, -1},
        {LR"({"code":"12","msg":"no ads"})", false, 0, nullptr, 12},
        {LR"({"code":"0"})", true, 0, nullptr, 0},
        {LR"({"code":"0","rs":{"targetUrl":"https://a"}})", true, 0, nullptr, 0},
        {LR"(<html>busy</html>)", false, 0, nullptr, -1},
        {LR"({"code":"0","rs":[{"targetUrl":"https://a"}]} <html>)", false, 0, nullptr, -1},
        // The integer keys take 32-bit integers only: no fraction, no wider value.
        {LR"({"code":"0","rs":[{"targetUrl":"https://a","openType":1.0}]})", false, 0, nullptr, -1},
        {LR"({"code":"0","rs":[{"targetUrl":"https://a","openType":2147483648}]})", false, 0, nullptr, -1},
        {LR"({"code":"0","rs":[{"targetUrl":"https://a","openType":-2147483648}]})", true, 1, L"https://a",
         0},
        // An escaped quote stays inside its string: it cannot end the string
        // early and bring in a key of its own.
        {LR"({"code":"0","rs":[{"adName":"x\u0022,\u0022targetUrl\u0022:\u0022javascript:bad","targetUrl":"https://good"}]})",
         true, 1, L"https://good", 0},
        {LR"({"code":"0","rs":[{"targetUrl":"https://ex.example/caf\u00e9"}]})", true, 1,
         L"https://ex.example/caf\u00e9", 0},
    };
    for (const auto& c : cases) {
        std::vector<AdSetting> list;
        AdSettingError error;
        EXPECT_EQ(ParseAdSettingResponse(c.reply, list, &error), c.ok) << ToUtf8(c.reply);
        if (c.ok) {
            // An assertion that ends the test, because list[0] below would be read out of bounds
            // if the list were shorter than expected.
            ASSERT_EQ(list.size(), c.entries) << ToUtf8(c.reply);
            if (c.firstTarget) {
                EXPECT_EQ(list[0].targetUrl, c.firstTarget);
            }
        } else {
            EXPECT_EQ(error.code, c.errorCode) << ToUtf8(c.reply);
        }
    }
    std::vector<AdSetting> list;
    // The null shows that callers who do not need the reason may leave out the error object.
    ASSERT_TRUE(ParseAdSettingResponse(cases[0].reply, list, nullptr));
    EXPECT_EQ(list[0].isTagAdd, 0);
    EXPECT_EQ(list[0].openType, 2);
    ASSERT_EQ(list[0].icons.size(), 1u);
    // Icon sizes arrive as strings, "48" and "32", and are stored as numbers, unlike the integer
    // keys of the entry itself.
    EXPECT_EQ(list[0].icons[0].height, 48);
    EXPECT_EQ(list[0].icons[0].width, 32);
    // The second entry has no isTagAdd, so this is the default of 1; the first entry shows that an
    // explicit 0 replaces it.
    EXPECT_EQ(list[1].isTagAdd, 1);
    AdSettingError error;
    // A cut-off array is malformed JSON, and the error then carries a fixed message, as there is
    // no msg from the server to pass on.
    ParseAdSettingResponse(L"[1", list, &error);
    EXPECT_EQ(error.msg, L"error formatting");
}

TEST(AdReply, PageAddressOnlyForWebAddressesAndWithOneQuery)
{
    EXPECT_EQ(BuildInfoPageAddress(L"https://ads.example/p", L"zh_cn", L"25.4"),
              L"https://ads.example/p?clientType=DF_Vorlane&channelNo=zh_cn&clientVersion=25.4");
    EXPECT_EQ(BuildInfoPageAddress(L"HTTP://ads.example/p?x=1", L"zh cn", L"25.4"),
              L"HTTP://ads.example/p?x=1&clientType=DF_Vorlane&channelNo=zh%20cn&clientVersion=25.4");
    EXPECT_EQ(BuildInfoPageAddress(L"javascript:alert(1)//http://x", L"en", L"1"), L"");
    EXPECT_EQ(BuildInfoPageAddress(L"file:///C:/windows/system32/calc.exe", L"en", L"1"), L"");
    EXPECT_EQ(BuildInfoPageAddress(L"https://a\" onload=\"x", L"en", L"1"), L"");
}

TEST(AdRequest, NoBaseAddressMeansNoRequest)
{
    EXPECT_EQ(RequestAdSetting(L"", L"25.4", L"zh_cn", L"0000"), L"");
}

// The pattern must match the whole text and contains the file name of this test program, so
// renaming the executable makes the test fail.
TEST(Http, UserAgentNamesTheProgramAndAFixedWindowsVersion)
{
    EXPECT_THAT(
        ToUtf8(CCloudTransfer::BuildUserAgent()),
        testing::MatchesRegex(R"(Vorlane/1\.0 \(setup_engine_unit_tests\.exe 1\.0; Windows NT 6\.1\))"));
    EXPECT_TRUE(CCloudTransfer::IsHttpsUrl(L"https://a"));
    EXPECT_FALSE(CCloudTransfer::IsHttpsUrl(L"HTTPS://a"));
}

// ---- Setup.ini ----

TEST(SetupIni, PackageCountOutsideItsRangeIsRefused)
{
    std::wstring ini = TempFolder(L"ini") + L"\\Setup.ini";
    for (const char* count : {"-1", "100000", "257"}) {
        WriteText(ini, std::string("[packnum]\r\ncount=") + count + "\r\n");
        IniStatus status = ReadPackages(ini);
        EXPECT_EQ(status.result, IniResult::Invalid) << count;
        // SetupState is shared by the whole program and outlives each test, so a refused file must
        // leave the count and the list empty and not keep packages from an earlier read.
        EXPECT_EQ(SetupState.packageCount, 0) << count;
        EXPECT_TRUE(SetupState.packages.empty());
    }
}

// Sections count from 1 and the list from 0, so [sub10] lands in packages[9]. Sections 2 to 9 are
// absent from the file, yet their entries still exist, which keeps the list as long as the count
// says.
TEST(SetupIni, PackagesReadFromSubSectionsWithDefaults)
{
    std::wstring ini = TempFolder(L"ini2") + L"\\Setup.ini";
    std::string text =
        "[packnum]\r\ncount=10\r\n[sub1]\r\nname=IFC Beta\r\npackage=a.exe;b.msi\r\ncheck=1\r\nshow=1\r\n"
        "[sub10]\r\nname=tenth\r\nenable=0\r\nshowFlag=4\r\n";
    WriteText(ini, text);
    IniStatus status = ReadPackages(ini);
    ASSERT_EQ(status.result, IniResult::Ok);
    ASSERT_EQ(SetupState.packageCount, 10);
    EXPECT_EQ(SetupState.packages[0].name, L"IFC Beta");
    EXPECT_EQ(SetupState.packages[0].package, L"a.exe;b.msi");
    EXPECT_EQ(SetupState.packages[0].check, 1);
    // The first section has no enable key, so this is the default: a package is enabled unless the
    // file says otherwise.
    EXPECT_EQ(SetupState.packages[0].enable, 1);
    EXPECT_EQ(SetupState.packages[9].name, L"tenth");
    EXPECT_EQ(SetupState.packages[9].enable, 0);
    EXPECT_EQ(SetupState.packages[9].showFlag, 4);
    // Only [sub1] has show=1. A section without that key is not counted as shown, and the showFlag
    // of the tenth does not change this.
    EXPECT_EQ(SetupState.shownPackageCount, 1);
}

TEST(SetupIni, ValuesUpTo259CharactersFitLongerOnesAreRefusedNotCut)
{
    std::wstring ini = TempFolder(L"ini3") + L"\\Setup.ini";
    for (size_t length : {259u, 260u, 261u, 300u}) {
        // The extension is part of the length: 259 means 255 letters and .exe. That is the longest
        // text that fits a MAX_PATH buffer of 260 with its closing zero.
        std::string value = std::string(length - 4, 'x') + ".exe";
        WriteText(ini, "[packnum]\r\ncount=1\r\n[sub1]\r\npackage=" + value + "\r\n");
        IniStatus status = ReadPackages(ini);
        if (length <= 259) {
            ASSERT_EQ(status.result, IniResult::Ok) << length;
            EXPECT_EQ(SetupState.packages[0].package, std::wstring(value.begin(), value.end()));
        } else {
            EXPECT_EQ(status.result, IniResult::Invalid) << length;
            // The problem text names the section and the key, so whoever edits the file can find
            // the value that is too long.
            EXPECT_NE(status.problem.find(L"[sub1] package"), std::wstring::npos) << length;
        }
    }
}

TEST(SetupIni, LanguageToLocale)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"zh_cn", L"2052"}, {L"lanvor_cn", L"2052"}, {L"lanvor_tw", L"1028"},
        {L"zh_tw", L"1028"}, {L"ozmira", L"1041"},    {L"ja_jp", L"1041"},
        {L"es_es", L"3082"}, {L"en_us", L"1033"},     {L"", L"1033"}};
    // An empty language falls back to 1033, the same result as for en_us.
    for (const auto& [language, lcid] : cases) EXPECT_EQ(LcidOfLanguage(language), lcid) << ToUtf8(language);
}

// The versions cannot be compared as plain text, since v3.5 would then sort above 4.8.04084. The
// greatest one is reduced to a table entry, which need not be its own prefix: v2.0.50727 alone
// gives 3.5. An empty list gives an empty string.
TEST(NetFramework, GreatestVersionMapsOntoTheTable)
{
    EXPECT_EQ(NetVersionFromList({L"v2.0.50727", L"v3.5", L"4.8.04084", L"4.0.0.0"}), L"4.8");
    EXPECT_EQ(NetVersionFromList({L"v2.0.50727"}), L"3.5");
    EXPECT_EQ(NetVersionFromList({L"4.7.03062"}), L"4.7");
    EXPECT_EQ(NetVersionFromList({}), L"");
}

// ---- texts ----

TEST(Texts, LibraryTextOrTheDefault)
{
    EXPECT_EQ(Text(texts::kUninstallFailed), L"Failed to uninstall!");
    EXPECT_EQ(Text(texts::kUninstallNameSuffix), L"");
    constexpr int kIdNotInTheLibrary = 4242;
    // With neither a library text nor a default the result is empty, so callers need not check for
    // a null default.
    EXPECT_EQ(Text({kIdNotInTheLibrary, nullptr}), L"");
}

// ---- files ----

TEST(Folders, EmptyOrMissing)
{
    std::wstring root = TempFolder(L"folders");
    EXPECT_TRUE(IsFolderEmptyOrMissing(root + L"\\missing"));
    CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
    EXPECT_TRUE(IsFolderEmptyOrMissing(root + L"\\empty"));
    CreateDirectoryW((root + L"\\nested").c_str(), nullptr);
    CreateDirectoryW((root + L"\\nested\\inner").c_str(), nullptr);
    EXPECT_FALSE(IsFolderEmptyOrMissing(root + L"\\nested"));
    WriteText(root + L"\\file", "x");
    // A plain file with that name counts as occupied: the path exists and cannot be used as a
    // folder.
    EXPECT_FALSE(IsFolderEmptyOrMissing(root + L"\\file"));
}

TEST(InstallLog, RecordsAreCrCrLfAndTextInTheAnsiCodePage)
{
    std::wstring root = TempFolder(L"log");
    SetupState.targetDir = root;
    // Records are appended, so a log left by an earlier run would spoil the exact comparison
    // below.
    DeleteFileW((root + L"\\install.log").c_str());
    ASSERT_EQ(CreateDirectoryTree(root + L"\\A\\B\\"), 1);
    // Only the parts that end in a backslash are created. A exists by now, so this call has
    // nothing to do, reports success and writes no record.
    ASSERT_EQ(CreateDirectoryTree(root + L"\\A\\C"), 1);  // no trailing separator: C is not made
    EXPECT_FALSE(FileExists(root + L"\\A\\C"));
    std::string r = ToUtf8(root);
    // Each record starts with its line break instead of ending with one, so the file begins with a
    // break and has none at the end. Each new folder gives two records, the attempt and then the
    // result.
    std::string expected = "\r\r\nCreateDirectory: \"" + r + "\\A\" (0)\r\r\nCreateDirectory: \"" + r +
                           "\\A\" created\r\r\nCreateDirectory: \"" + r +
                           "\\A\\B\" (0)\r\r\nCreateDirectory: \"" + r + "\\A\\B\" created";
    EXPECT_EQ(ReadBytes(root + L"\\install.log"), expected);
    // The failed call writes no record either: the bytes found after the expected text below
    // belong to the next record alone.
    EXPECT_EQ(CreateDirectoryTree(L"\\\\server\\share\\x\\"), 0);

    WriteInstallLog(std::wstring(400, L'z'));
    std::string bytes = ReadBytes(root + L"\\install.log");
    // Text beyond 257 characters is dropped without notice; with the three bytes of the line break
    // a record comes to 260.
    EXPECT_EQ(bytes.substr(expected.size()), "\r\r\n" + std::string(257, 'z'));
}

TEST(InstallLog, AppendedWhileAnotherProgramHoldsItOpenAndNeverToALookAlikeFolder)
{
    std::wstring root = TempFolder(L"log-shared");
    SetupState.targetDir = root;
    {
        // The uninstaller or a viewer may have the log open, for writing too.
        HANDLE held = CreateFileW((root + L"\\install.log").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0, nullptr);
        // CREATE_NEW fails if the log already exists, so this also checks that the folder starts
        // without one. As the handle holds read and write access, the logger can open the file
        // only if it shares both.
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        WriteInstallLog(L"one");
        WriteInstallLog(L"two");
        CloseHandle(held);
    }
    EXPECT_EQ(ReadBytes(root + L"\\install.log"), "\r\r\none\r\r\ntwo");

    // The log is opened by its ANSI path: a character the code page lacks
    // must not turn into a look-alike that names another folder, nor cost
    // the log: it is where it belongs either way.
    CreateDirectoryW((root + L"\\a").c_str(), nullptr);
    // U+0101 is an a with a bar above it, which a best-fit conversion may turn into a plain a. The
    // folder named a is created beforehand so that a log written there by mistake would succeed
    // and be noticed.
    CreateDirectoryW((root + L"\\\u0101").c_str(), nullptr);
    SetupState.targetDir = root + L"\\\u0101";
    WriteInstallLog(L"three");
    EXPECT_FALSE(FileExists(root + L"\\a\\install.log"));
    EXPECT_EQ(ReadBytes(SetupState.targetDir + L"\\install.log"), "\r\r\nthree");
    EXPECT_EQ(ToAnsiText(L"C:\\Apps\\Vorlane 2025"), "C:\\Apps\\Vorlane 2025");
    EXPECT_EQ(ToAnsiText(L""), "");
}

// ---- runners ----

TEST(PropertyRunner, ExactCommandLineAndRefusedValues)
{
    // These values stay in SetupState after the test. The language zh_cn appears in the line as
    // zh-cn, and wow64 of 0 as PLATFORM=x86.
    SetupState.targetDir = LR"(C:\Apps\Vorlane 2025)";
    SetupState.language = L"zh_cn";
    SetupState.productName = L"Vorlane2025";
    SetupState.version = L"25.4";
    SetupState.wow64 = 0;
    SetupState.num = 44;
    SetupState.classic = 1;
    SetupState.companyName = L"Pellwick";
    EXPECT_EQ(
        BuildPropertyCommandLine(LR"(C:\dist\files\Telbrook.exe)"),
        LR"("C:\dist\files\Telbrook.exe" lang=zh-cn TARGETDIR="C:\Apps\Vorlane 2025" PRODUCTNAME="Vorlane2025" )"
        LR"(VERSION=25.4 PLATFORM=x86 NUM=44 WorkspaceName=0 COMPANYNAME="Pellwick" PRODUCTREG="Vorlane" -q)");
    SetupState.companyName = L"Pell\"wick";
    // A quote inside the name would end the quoted value early and turn the rest into further
    // arguments. The builder then returns an empty line, which callers must treat as a refusal.
    EXPECT_EQ(BuildPropertyCommandLine(L"C:\\T.exe"), L"");
    // The name is put back first, so that only the version can cause the next refusal.
    SetupState.companyName = L"Pellwick";
    // VERSION is written without quotes, so a blank in it would start a new argument.
    SetupState.version = L"25.4 -evil";
    EXPECT_EQ(BuildPropertyCommandLine(L"C:\\T.exe"), L"");
    SetupState.version = L"25.4";
}

// Windows Installer reports 3010 when a restart is still needed and 1641 when it has started one;
// in both cases the product is installed. 1603 is a fatal error, and 1620 means the package could
// not be opened.
TEST(WindowsInstaller, RestartRequiredCountsAsInstalled)
{
    EXPECT_TRUE(IsMsiSuccess(0));
    EXPECT_TRUE(IsMsiSuccess(3010));
    EXPECT_TRUE(IsMsiSuccess(1641));
    EXPECT_FALSE(IsMsiSuccess(1603));
    EXPECT_FALSE(IsMsiSuccess(1620));
}

}  // namespace

// ---- rules of the wizard pages ----

SetupPackage Package(const wchar_t* items, int check)
{
    // Fields not set here keep their defaults, as the progress range depends only on the item list
    // and the check mark.
    SetupPackage package;
    package.package = items;
    package.check = check;
    return package;
}

TEST(WizardProgress, RangeCountsPlatformStepsAndTheItemsOfCheckedPackages)
{
    // no automation object, 64-bit system, x64 package, one package of two items
    EXPECT_EQ(ProgressRange(false, 1, 1, {Package(L"a.msi;b.exe", 1)}), 15);
    // With no packages, the third argument set to 0 costs two more steps: 12 here against the base
    // of 10 in the loop below. In the case above, the first two arguments add 3 and the two items
    // 2, giving 15.
    EXPECT_EQ(ProgressRange(true, 0, 0, {}), 12);
    struct Case {
        const wchar_t* items;
        // Counting stops at the first empty item but never gives less than one: a;b; counts 2,
        // while ;a;b and an empty list count 1.
        int counted;
    } cases[] = {{L"a;b;c", 3}, {L"a;b;", 2}, {L"", 1}, {L";a;b", 1}, {L"a", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressRange(true, 0, 1, {Package(c.items, 1)}), 10 + c.counted) << c.items;
        // An unchecked package adds nothing, however many items it lists.
        EXPECT_EQ(ProgressRange(true, 0, 1, {Package(c.items, 0)}), 10) << c.items;
    }
}

TEST(WizardProgress, BarNeverFallsBackToEmptyBeforeTheRunIsDone)
{
    // a run with more steps than the range, as a modify with extra items gives
    const int range = 15;
    int position = 1;
    // Forty-five steps against a range of 15 go far past the end; the bar has to wait at 14, one
    // short of full, until the run is really over.
    for (int step = 0; step < 3 * range; ++step) {
        position = NextProgressPosition(position, range);
        ASSERT_GT(position, 0) << "step " << step;
        ASSERT_LT(position, range) << "step " << step;
    }
    EXPECT_EQ(position, range - 1);
}

TEST(WizardProgress, StatusLineFollowsTheWorkerPhase)
{
    EXPECT_EQ(StatusText(0).id, IDS_STATUS_OVERALL);
    EXPECT_EQ(StatusText(1).id, IDS_STATUS_INSTALLING_PRODUCT);
    // Phases 1 and 2 share one text, so the line does not change between them.
    EXPECT_EQ(StatusText(2).id, IDS_STATUS_INSTALLING_PRODUCT);
    EXPECT_EQ(StatusText(3).id, IDS_STATUS_INSTALLING_COLLABORATION);
    EXPECT_EQ(StatusText(4).id, IDS_STATUS_REGISTERING);
    EXPECT_EQ(StatusText(5).id, IDS_STATUS_UNINSTALLING);
    // A phase without a text of its own falls back to the overall text, the same as phase 0.
    EXPECT_EQ(StatusText(9).id, IDS_STATUS_OVERALL);
}

TEST(WizardProgress, SlidesGoRoundWithTheFirstTextsSecondDefault)
{
    const wchar_t* opening = L"Powerful tools help you automate and intelligentize your work.";
    const wchar_t* again = L"Excellent Performance, smooth and seamless drawing experience.";
    std::vector<std::tuple<int, int, std::wstring>> shown;
    // Zero stands for no slide shown yet. Eight steps cover one full round of six slides and the
    // first two of the next.
    for (int previous = 0, i = 0; i < 8; ++i) {
        Slide slide = NextSlide(previous);
        shown.emplace_back(slide.number, slide.titleId, slide.text);
        previous = slide.number;
    }
    EXPECT_EQ(shown[0], std::make_tuple(1, IDS_SLIDE1_TITLE, std::wstring(opening)));
    EXPECT_EQ(std::get<1>(shown[5]), IDS_SLIDE6_TITLE);
    // After slide 6 comes slide 1 with the same title but another text. The previous number tells
    // the two apart: 0 gives the opening text, 6 the other one.
    EXPECT_EQ(shown[6], std::make_tuple(1, IDS_SLIDE1_TITLE, std::wstring(again)));
    EXPECT_EQ(std::get<0>(shown[7]), 2);
}

// Unlike CheckTargetPath, which refuses doubled backslashes, ValidateFolder repairs them in the
// caller's string. A blank beside a backslash cuts the path there, so C:\Vorlane \2025 becomes
// C:\Vorlane. One backslash at the end is kept. A bare share is refused in the same way as a drive
// root.
TEST(WizardFolder, TypedFoldersAreTidiedOrRefusedWithTheirText)
{
    struct Case {
        const wchar_t* typed;
        int complaint;
        // Null for refused folders, whose text after the call is not checked.
        const wchar_t* tidied;
    } cases[] = {
        {L"C:\\Vorlane 2025", 0, L"C:\\Vorlane 2025"},
        {L"C:\\\\Vorlane\\\\2025", 0, L"C:\\Vorlane\\2025"},
        {L"C:\\Vorlane \\2025", 0, L"C:\\Vorlane"},
        {L"C:\\Vorlane\\ 2025", 0, L"C:\\Vorlane"},
        {L"C:\\Vorlane\\\\", 0, L"C:\\Vorlane\\"},
        // A network folder keeps the leading pair that names it.
        {L"\\\\server\\share\\Vorlane", 0, L"\\\\server\\share\\Vorlane"},
        {L"\\\\\\server\\\\share\\Vorlane\\\\", 0, L"\\\\server\\share\\Vorlane\\"},
        {L"\\\\server\\share", IDS_PATH_IS_DRIVE_ROOT, nullptr},
        {L"\\\\server\\share\\a*b", IDS_PATH_INVALID_CHARS, nullptr},
        {L"Vorlane", IDS_PATH_INPUT_ERROR, nullptr},
        {L"", IDS_PATH_INPUT_ERROR, nullptr},
        {L"C:\\", IDS_PATH_IS_DRIVE_ROOT, nullptr},
        {L"C:Vorlane\\x", IDS_PATH_INPUT_ERROR, nullptr},
        {L"C:\\a|b", IDS_PATH_INVALID_CHARS, nullptr},
        {L"C:\\a\"b", IDS_PATH_INVALID_CHARS, nullptr},
        {L"C:\\a:b", IDS_PATH_INVALID_CHARS, nullptr},
        {L"C:\\a?b", IDS_PATH_INVALID_CHARS, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call changes the string it is given.
        std::wstring folder = c.typed;
        EXPECT_EQ(ValidateFolder(folder), c.complaint) << ToUtf8(c.typed);
        if (c.tidied) {
            EXPECT_EQ(folder, c.tidied) << ToUtf8(c.typed);
        }
    }
    // With the drive prefix this is 243 characters, which is already too long.
    std::wstring tooLong = L"C:\\" + std::wstring(240, L'a');
    EXPECT_EQ(ValidateFolder(tooLong), IDS_PATH_INPUT_ERROR);
}

// Outer blanks and the dots or backslashes at the end are removed before the last folder is
// compared with the product name. Blanks are ignored in that comparison, so Vorlane 2025 already
// names Vorlane2025 and the name is not added twice.
TEST(WizardFolder, BrowsedFolderGetsTheProductFolderUnlessItNamesIt)
{
    EXPECT_EQ(FolderFromBrowser(L" D:\\Apps\\ ", L"Vorlane2025"), L"D:\\Apps\\Vorlane2025");
    EXPECT_EQ(FolderFromBrowser(L"D:\\Apps\\Vorlane 2025", L"Vorlane2025"), L"D:\\Apps\\Vorlane 2025");
    EXPECT_EQ(FolderFromBrowser(L"D:\\Apps...", L"Vorlane2025"), L"D:\\Apps\\Vorlane2025");
}

TEST(WizardRows, WelcomeRowsHangFromTheLinkBelowAndOptionsRowsFromTheControlAbove)
{
    // A span of 403 for three rows: a step of 100, and the 3 left over fall
    // at the top on the welcome page and at the bottom on the options page.
    EXPECT_EQ(RowsAbove(100, 503, 3), (std::vector<int>{203, 303, 403}));
    EXPECT_EQ(RowsBelow(100, 503, 3), (std::vector<int>{200, 300, 400}));
    // One row splits the span in two: 403 / 2 is 201, so the row lies at 503 - 201 = 302, or at
    // 100 + 201 = 301 when measured from above.
    EXPECT_EQ(RowsAbove(100, 503, 1), (std::vector<int>{302}));
    EXPECT_EQ(RowsBelow(100, 503, 1), (std::vector<int>{301}));
    // The span is divided by the number of rows plus one, so zero rows give an empty list and no
    // division by zero.
    EXPECT_TRUE(RowsAbove(100, 503, 0).empty());
    EXPECT_TRUE(RowsBelow(100, 503, 0).empty());
}

TEST(InformationPage, ClosesOnlyOnTheAddressThatAsksForIt)
{
    EXPECT_TRUE(InformationPageShouldClose(L"https://a.example/done?closeWindows=yes"));
    // The parameter may stand anywhere in the query, not only first or last, and its value has to
    // be yes.
    EXPECT_TRUE(InformationPageShouldClose(L"https://a.example/x?a=1&closeWindows=yes&b=2"));
    EXPECT_FALSE(InformationPageShouldClose(L"https://a.example/x?closeWindows=no"));
    EXPECT_FALSE(InformationPageShouldClose(L"https://a.example/landing"));
}
