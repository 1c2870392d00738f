// The Windows platform layer, run under Wine: profile files, folders, text
// conversion and the physical-adapter list from the registry class key and
// the IP Helper adapter chain.
#include <gtest/gtest.h>

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <fstream>
#include <string>
#include <vector>

#include "macaddr.h"
#include "platform.h"

namespace {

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
    ClassEntry(const wchar_t* subkey, DWORD characteristics, const std::wstring& id) : m_name(subkey)
    {
        HKEY key = nullptr;
        std::wstring path = std::wstring(kClassKey) + L"\\" + subkey;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Characteristics", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&characteristics),
                       sizeof characteristics);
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
};

std::vector<SystemAdapter> system_adapters()
{
    std::vector<SystemAdapter> out;
    ULONG size = 0;
    GetAdaptersInfo(nullptr, &size);
    if (size == 0) return out;
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != NO_ERROR) return out;
    for (IP_ADAPTER_INFO* a = info; a; a = a->Next) {
        unsigned char address[8] = {};
        memcpy(address, a->Address, 8);
        std::string name = a->AdapterName;
        out.push_back({std::wstring(name.begin(), name.end()), MacText(address)});
    }
    return out;
}

}  // namespace

TEST(WindowsPlatform, ProfileValues)
{
    std::wstring ini = temp_file(L"msgcenter-test.ini",
                                 "[linkurl]\r\nMODE=1\r\nSOCKETIO=https://push.example\r\n"
                                 "[VDN]\r\nREGION=en-GB\r\n");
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
    ASSERT_GT(program.size(), 4u);
    EXPECT_EQ(program.substr(program.size() - 4), L".exe");

    wchar_t dst[vrplatform::kMaxPath] = L"unchanged";
    EXPECT_TRUE(vrplatform::CombinePath(dst, L"C:\\data", L"Pellwick"));
    EXPECT_STREQ(dst, L"C:\\data\\Pellwick");
    std::wstring long_name(300, L'n');
    EXPECT_FALSE(vrplatform::CombinePath(dst, L"C:\\data", long_name.c_str()));
    EXPECT_STREQ(dst, L"C:\\data\\Pellwick");
    EXPECT_EQ(vrplatform::ToMultiByte(L"abc-123"), "abc-123");
}

TEST(WindowsPlatform, PhysicalAdaptersFromTheClassKey)
{
    const auto adapters = system_adapters();
    if (adapters.empty()) GTEST_SKIP() << "the system lists no network adapter";
    const SystemAdapter& first = adapters.front();

    AdapterMacList list;
    {
        ClassEntry physical(L"9990", 0x4 | 0x1, first.name);
        ClassEntry blank(L"9991", 0x4, L"");
        EnumAdapterMacAddrs(list);
        ASSERT_FALSE(list.empty());
        bool found = false;
        for (const auto& r : list) found = found || r.mac == first.mac;
        EXPECT_TRUE(found);
        EXPECT_EQ(list.front().mac.size(), 23u);
        CString mac(L"00-00-00-00-00-00-00-00");
        EXPECT_TRUE(GetFirstMacAddr(mac));
    }
    {
        // Without the physical flag the adapter is not listed.
        ClassEntry virtual_only(L"9990", 0x1, first.name);
        EnumAdapterMacAddrs(list);
        for (const auto& r : list) EXPECT_NE(r.mac, first.mac);
    }
}

TEST(WindowsPlatform, MachineHelpers)
{
    EXPECT_FALSE(GetLocalComputerName().IsEmpty());
    EXPECT_FALSE(GetLocalIpAddr().IsEmpty());
    std::wstring stamp = GetTimeStampMs().str();
    ASSERT_GT(stamp.size(), 3u);
    EXPECT_EQ(stamp.substr(stamp.size() - 3), L"000");
}
