// The Windows platform layer, run under Wine: profile files, folders, text
// conversion and the physical-adapter list from the registry class key and
// the IP Helper adapter chain.
#include <gtest/gtest.h>

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "macaddr.h"
#include "platform.h"

namespace {

// Writes the bytes of content as they stand, without the terminating zero, to a file in the
// temporary folder and returns its full path. CREATE_ALWAYS replaces a leftover of the same name.
// Deleting the file is up to the caller.
std::wstring temp_file(const wchar_t* name, const char* content)
{
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + name;
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
    CloseHandle(h);
    return path;
}

const wchar_t kClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";

// One adapter entry under the class key, removed again by its destructor.
class ClassEntry {
public:
    // Creates the subkey, or opens it if it is there already, and writes the two values that mark
    // an adapter. The mark lasts as long as the object, so the block a ClassEntry stands in
    // decides which checks see it.
    ClassEntry(const wchar_t* subkey, DWORD characteristics, const std::wstring& id) : m_name(subkey)
    {
        HKEY key = nullptr;
        std::wstring path = std::wstring(kClassKey) + L"\\" + subkey;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Characteristics", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&characteristics),
                       sizeof characteristics);
        // The size is in bytes and includes the terminator, so an empty id is stored as 2 bytes.
        RegSetValueExW(key, L"NetCfgInstanceId", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                       static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~ClassEntry()
    {
        std::wstring path = std::wstring(kClassKey) + L"\\" + m_name;
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    }

private:
    std::wstring m_name;
};

struct SystemAdapter {
    std::wstring name;
    std::wstring mac;
    std::wstring ip;  // the first IPv4 address, "0.0.0.0" when there is none
};

// Asks GetAdaptersInfo directly, to give the tests values to compare with. A failed call gives an
// empty list, the same as a system without adapters.
std::vector<SystemAdapter> system_adapters()
{
    std::vector<SystemAdapter> out;
    ULONG size = 0;
    // Without a buffer the call only reports how many bytes the chain needs; the second call then
    // fills a buffer of that size.
    GetAdaptersInfo(nullptr, &size);
    if (size == 0) return out;
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != NO_ERROR) return out;
    for (IP_ADAPTER_INFO* a = info; a; a = a->Next) {
        unsigned char address[8] = {};
        memcpy(address, a->Address, 8);
        // Both fields are narrow strings. Widening them char by char is exact for ASCII, which
        // covers adapter names and dotted addresses.
        std::string name = a->AdapterName;
        std::string ip = a->IpAddressList.IpAddress.String;
        out.push_back(
            {std::wstring(name.begin(), name.end()), MacText(address), std::wstring(ip.begin(), ip.end())});
    }
    return out;
}

}  // namespace

TEST(WindowsPlatform, ProfileValues)
{
    std::wstring ini = temp_file(L"msgcenter-test.ini",
                                 "[linkurl]\r\nMODE=1\r\nSOCKETIO=https://push.example\r\n"
                                 "[VDN]\r\nREGION=en-GB\r\n");
    // The file says linkurl and MODE, the call LINKURL and mode, so names have to match without
    // regard to case. The default 0 differs from the stored 1, so a failed lookup cannot pass.
    EXPECT_EQ(vrplatform::ReadProfileInt(ini, L"LINKURL", L"mode", 0), 1);
    EXPECT_EQ(vrplatform::ReadProfileString(ini, L"linkurl", L"SOCKETIO", L"d"), L"https://push.example");
    EXPECT_EQ(vrplatform::ReadProfileString(ini, L"VDN", L"REGION", L"zh-CN"), L"en-GB");
    EXPECT_EQ(vrplatform::ReadProfileString(ini, L"VDN", L"MISSING", L"zh-CN"), L"zh-CN");
    EXPECT_EQ(vrplatform::ReadProfileInt(ini, L"VDN", L"MISSING", 7), 7);
    EXPECT_TRUE(vrplatform::FileExists(ini));
    DeleteFileW(ini.c_str());
    EXPECT_FALSE(vrplatform::FileExists(ini));
}

TEST(WindowsPlatform, FoldersAndPaths)
{
    EXPECT_FALSE(vrplatform::LocalAppDataFolder().empty());
    std::wstring program = vrplatform::ModuleFileName();
    // Has to end the test on failure: size() is unsigned, so size() - 4 would wrap around for a
    // shorter name and substr would throw.
    ASSERT_GT(program.size(), 4u);
    EXPECT_EQ(program.substr(program.size() - 4), L".exe");

    wchar_t dst[vrplatform::kMaxPath] = L"unchanged";
    EXPECT_TRUE(vrplatform::CombinePath(dst, L"C:\\data", L"Pellwick"));
    EXPECT_STREQ(dst, L"C:\\data\\Pellwick");
    std::wstring long_name(300, L'n');
    // Folder, separator and name come to 7 + 1 + 300 = 308 characters, which must be refused. The
    // check after it requires dst to keep the earlier result rather than a cut path.
    EXPECT_FALSE(vrplatform::CombinePath(dst, L"C:\\data", long_name.c_str()));
    EXPECT_STREQ(dst, L"C:\\data\\Pellwick");
    EXPECT_EQ(vrplatform::ToMultiByte(L"abc-123"), "abc-123");
}

// Against the adapters the system lists, marked physical in the class key
// by the test; the prefix marks none of them itself.
TEST(WindowsPlatform, PhysicalAdaptersFromTheClassKey)
{
    const auto adapters = system_adapters();
    if (adapters.empty()) GTEST_SKIP() << "the system lists no network adapter";
    const SystemAdapter& first = adapters.front();
    const std::set<std::wstring> marked_before = PhysicalAdapterIds();
    // The counts below expect exactly one more adapter once it is marked, which only works if it
    // is not marked yet.
    ASSERT_EQ(marked_before.count(first.name), 0u);
    AdapterMacList list;
    const int listed_before = EnumAdapterMacAddrs(list);

    {
        // The value is 5, so the physical bit 0x4 has to count even with 0x1 set beside it. The
        // next two entries must add nothing: one is physical but has an empty id, the other has an
        // id but lacks 0x4.
        ClassEntry physical(L"9990", 0x4 | 0x1, first.name);
        ClassEntry blank(L"9991", 0x4, L"");
        ClassEntry virtual_only(L"9992", 0x1, L"{00000000-0000-0000-0000-00000000beef}");
        std::set<std::wstring> expected = marked_before;
        expected.insert(first.name);
        EXPECT_EQ(PhysicalAdapterIds(), expected);

        ASSERT_EQ(EnumAdapterMacAddrs(list), listed_before + 1);
        EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const auto& r) { return r.mac == first.mac; }),
                  1);
        // Only with no adapter listed before is the place of the new one known; otherwise an
        // earlier one may come first.
        if (listed_before == 0) EXPECT_EQ(list.front().mac, first.mac);
        CString mac(L"unchanged");
        EXPECT_TRUE(GetFirstMacAddr(mac));
        EXPECT_EQ(mac.str(), list.front().mac);
    }
    {
        // Without the physical flag the adapter is not listed.
        ClassEntry virtual_only(L"9990", 0x1, first.name);
        // The same list object still holds the rows of the block above, so this also checks that a
        // new call replaces them instead of appending.
        EXPECT_EQ(EnumAdapterMacAddrs(list), listed_before);
        for (const auto& r : list) EXPECT_NE(r.mac, first.mac);
        CString mac(L"unchanged");
        // With nothing listed the helper must return false and leave the caller's string alone.
        EXPECT_EQ(GetFirstMacAddr(mac), listed_before > 0);
        if (listed_before == 0) EXPECT_EQ(mac.str(), L"unchanged");
    }
}

// The helpers against what the system says another way: the computer name
// from the registry, the address of the adapter the test marks physical.
TEST(WindowsPlatform, MachineHelpers)
{
    wchar_t name[260] = {};
    // RegGetValueW takes the size in bytes, so this is 520 for the 260 characters.
    DWORD size = sizeof name;
    ASSERT_EQ(
        RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                     L"ComputerName", RRF_RT_REG_SZ, nullptr, name, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(GetLocalComputerName().str(), name);

    AdapterMacList list;
    // Runs only where no physical adapter is listed, since only there is the answer predictable:
    // first the loopback fallback, then the address of the one adapter marked below.
    if (EnumAdapterMacAddrs(list) == 0) {
        EXPECT_EQ(GetLocalIpAddr().str(), L"127.0.0.1");
        const auto adapters = system_adapters();
        auto with_ip = std::find_if(adapters.begin(), adapters.end(), [](const SystemAdapter& a) {
            return a.ip != L"0.0.0.0" && !a.ip.empty();
        });
        if (with_ip != adapters.end()) {
            ClassEntry physical(L"9990", 0x4, with_ip->name);
            EXPECT_EQ(GetLocalIpAddr().str(), with_ip->ip);
        }
    }
}
