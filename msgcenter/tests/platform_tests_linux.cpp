/*
 * Checks the platform helpers on Linux: profile files, path joining, the data folder, network
 * adapters and the machine's identity. The fixture gives each of its tests a temporary folder,
 * where ini files and an imitation of the sysfs tree are written, and removes it afterwards.
 * Adapter order is tested both through that tree and on structures filled in by hand. The last
 * test uses the real machine, so it works out its expected values at run time.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "macaddr.h"
#include "platform.h"
#include "rig.h"

namespace fs = std::filesystem;

class PlatformFiles : public testing::Test {
protected:
    void SetUp() override { dir = rig::make_temp_dir(); }
    void TearDown() override { rig::remove_tree(dir); }
    std::wstring write(const std::string& name, const std::string& content)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(dir + "/" + name) << content;
        std::string path = dir + "/" + name;
        // Widens byte by byte, which is right only for ASCII paths.
        return std::wstring(path.begin(), path.end());
    }
    std::string dir;
};

TEST_F(PlatformFiles, ProfileValuesAreFoundWithoutRegardToCase)
{
    std::wstring ini = write("server_private.ini",
                             "[LinkUrl]\nmode = 1\nSOCKETIO=http://127.0.0.1:9\n"
                             "[VDN]\nREGION=en-GB\nBAD=abc\nNEG=-3x\n");
    using vrplatform::ReadProfileInt;
    using vrplatform::ReadProfileString;
    EXPECT_EQ(ReadProfileInt(ini, L"linkurl", L"MODE", 0), 1);
    EXPECT_EQ(ReadProfileString(ini, L"linkurl", L"SOCKETIO", L"d"), L"http://127.0.0.1:9");
    EXPECT_EQ(ReadProfileString(ini, L"vdn", L"region", L"zh-CN"), L"en-GB");
    EXPECT_EQ(ReadProfileString(ini, L"VDN", L"MISSING", L"zh-CN"), L"zh-CN");
    // The default stands in only for a missing key: BAD=abc is present but has no digits and gives
    // 0, not 7, and -3x gives its leading number.
    EXPECT_EQ(ReadProfileInt(ini, L"VDN", L"BAD", 7), 0);
    EXPECT_EQ(ReadProfileInt(ini, L"VDN", L"NEG", 7), -3);
    EXPECT_EQ(ReadProfileInt(ini, L"VDN", L"MISSING", 7), 7);
    EXPECT_EQ(ReadProfileString(L"/nonexistent/x.ini", L"a", L"b", L"def"), L"def");

    // Read with a limit of 100, the 190 characters come back as 99, one below the limit. The 400
    // characters further down are read with the default limit and must give the fallback.
    std::wstring fits = write("fits.ini", "[s]\nk=" + std::string(190, 'x') + "\n");
    EXPECT_EQ(ReadProfileString(fits, L"s", L"k", L"", 100).size(), 99u);
    std::wstring long_ini = write("long.ini", "[s]\nlong=" + std::string(400, 'y') + "\n");
    // Never a value cut short by the reader.
    EXPECT_EQ(ReadProfileString(long_ini, L"s", L"long", L"fallback"), L"fallback");
}

TEST_F(PlatformFiles, CombinePathRefusesWhatDoesNotFit)
{
    wchar_t dst[vrplatform::kMaxPath] = L"unchanged";
    EXPECT_TRUE(vrplatform::CombinePath(dst, L"/data", L"Pellwick"));
    EXPECT_STREQ(dst, L"/data/Pellwick");
    // The buffer is output and first input at once, so the function must cope with the two
    // overlapping.
    EXPECT_TRUE(vrplatform::CombinePath(dst, dst, L"VR365"));
    EXPECT_STREQ(dst, L"/data/Pellwick/VR365");
    // The refusal depends on 300 characters being too many for kMaxPath; if that constant grows,
    // this name must grow too. The buffer must then still hold the earlier path.
    std::wstring long_name(300, L'n');
    EXPECT_FALSE(vrplatform::CombinePath(dst, L"/data", long_name.c_str()));
    EXPECT_STREQ(dst, L"/data/Pellwick/VR365");
}

TEST_F(PlatformFiles, LocalDataFolderFollowsXdg)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
    // only tells whether the variable was set, so that it can be restored or removed for later
    // tests in the same process.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    EXPECT_EQ(vrplatform::LocalAppDataFolder(), std::wstring(dir.begin(), dir.end()));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(vrplatform::ModuleFileName().empty());
}

// A sysfs network-class folder as the kernel lays it out.
TEST_F(PlatformFiles, PhysicalAdaptersWiredPciFirst)
{
    // Writes one interface folder. The device link is what sets a physical adapter apart, its
    // subsystem link ends in the name of the bus, and a wireless subfolder marks Wi-Fi.
    auto adapter = [&](const std::string& name, int index, const std::string& mac, bool device,
                       const std::string& bus, bool wireless) {
        fs::path d = fs::path(dir) / "net" / name;
        fs::create_directories(d);
        std::ofstream(d / "address") << mac << "\n";
        std::ofstream(d / "ifindex") << index << "\n";
        std::ofstream(d / "type") << "1\n";
        if (device) {
            fs::path dev = fs::path(dir) / "devices" / name;
            fs::create_directories(dev);
            fs::create_directories(fs::path(dir) / "bus" / bus);
            fs::create_directory_symlink(fs::path(dir) / "bus" / bus, dev / "subsystem");
            fs::create_directory_symlink(dev, d / "device");
        }
        if (wireless) fs::create_directories(d / "wireless");
    };
    adapter("lo", 1, "00:00:00:00:00:00", false, "", false);
    adapter("usb0", 2, "02:00:00:00:00:01", true, "usb", false);
    adapter("enp1s0", 3, "aa:bb:cc:dd:ee:01", true, "pci", false);
    adapter("wlp2s0", 4, "aa:bb:cc:dd:ee:02", true, "pci", true);
    adapter("enp3s0", 5, "aa:bb:cc:dd:ee:03", true, "pci", false);
    adapter("veth9", 6, "0e:00:00:00:00:09", false, "", false);

    AdapterMacList list;
    // Six interfaces are written, but lo and veth9 have no device and drop out. Wired PCI adapters
    // come first with the higher index ahead, so enp3s0 (5) precedes enp1s0 (3); the others follow
    // by rising index, usb0 (2) and then wlp2s0 (4). Addresses are padded with zeros to eight
    // bytes.
    ASSERT_EQ(EnumAdapterMacAddrsIn(dir + "/net", list), 4);
    std::vector<std::wstring> macs;
    for (const auto& r : list) macs.push_back(r.mac);
    EXPECT_EQ(macs, (std::vector<std::wstring>{L"AA-BB-CC-DD-EE-03-00-00", L"AA-BB-CC-DD-EE-01-00-00",
                                               L"02-00-00-00-00-01-00-00", L"AA-BB-CC-DD-EE-02-00-00"}));

    AdapterMacList none;
    // An absent folder counts as no adapters.
    EXPECT_EQ(EnumAdapterMacAddrsIn(dir + "/absent", none), 0);
}

TEST(AdapterOrder, OnlyPhysicalAdaptersInPreferenceOrder)
{
    // The last address byte numbers the adapters by their place in the chain, so the expected list
    // can be read as an order.
    auto info = [](const wchar_t* name, unsigned char last, bool pci) {
        AdapterInfo a;
        a.name = name;
        a.address[0] = 0x10;
        a.address[5] = last;
        a.wired_pci = pci;
        return a;
    };
    std::vector<AdapterInfo> chain{info(L"{wifi}", 1, false), info(L"{pci-a}", 2, true),
                                   info(L"{virtual}", 3, true), info(L"{pci-b}", 4, true),
                                   info(L"{usb}", 5, false)};
    AdapterMacList list;
    // {virtual} is flagged as wired PCI but is missing from the list of names, so it is left out.
    // The PCI adapters come in reverse chain order, 4 then 2, and the rest in chain order, 1 then
    // 5.
    OrderAdapters({L"{wifi}", L"{pci-a}", L"{pci-b}", L"{usb}"}, chain, list);
    std::vector<std::wstring> macs;
    for (const auto& r : list) macs.push_back(r.mac);
    EXPECT_EQ(macs, (std::vector<std::wstring>{L"10-00-00-00-00-04-00-00", L"10-00-00-00-00-02-00-00",
                                               L"10-00-00-00-00-01-00-00", L"10-00-00-00-00-05-00-00"}));
    // The list still holds four entries from the call above, so this also checks that old results
    // are cleared.
    OrderAdapters({}, chain, list);
    EXPECT_TRUE(list.empty());
}

// The helpers against what the machine itself says, read another way: the
// interfaces backed by a device from /sys/class/net, their addresses from
// getifaddrs, the host name from the kernel.
TEST(MachineIdentity, HelpersAnswerWhatTheMachineHas)
{
    auto first_line = [](const fs::path& file) {
        std::string line;
        std::getline(std::ifstream(file), line);
        return line;
    };
    std::map<std::wstring, std::string> physical;  // address text -> interface
    std::error_code ec;
    // With the error code passed in, a missing folder yields no entries instead of an exception,
    // and the test then expects no address to be found.
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        if (!fs::exists(entry.path() / "device", ec)) continue;
        // Brings the address into the form the helpers use: capital letters, dashes and eight
        // bytes. Eight bytes take 16 digits and 7 dashes, 23 characters; a six-byte address has 17
        // and gets "-00" twice.
        std::wstring text;
        for (char c : first_line(entry.path() / "address"))
            text += c == ':' ? L'-' : static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
        while (text.size() < 23) text += L"-00";
        physical[text] = entry.path().filename().string();
    }

    CString mac(L"unchanged");
    const bool found = GetFirstMacAddr(mac);
    EXPECT_EQ(found, !physical.empty());
    if (found)
        EXPECT_EQ(physical.count(mac.str()), 1u) << "not a physical adapter's: " << mac.str().c_str();
    else
        EXPECT_EQ(mac.str(), L"unchanged");

    // The first adapter in preference order that has an IPv4 address.
    std::map<std::string, std::string> ipv4;  // interface -> its first address
    ifaddrs* addresses = nullptr;
    ASSERT_EQ(getifaddrs(&addresses), 0);
    for (ifaddrs* a = addresses; a; a = a->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read. The count check keeps the first IPv4 address of each interface.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || ipv4.count(a->ifa_name)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        ipv4[a->ifa_name] = text;
    }
    // The names and addresses have been copied into the map, so nothing points into the freed
    // list.
    freeifaddrs(addresses);
    // Expected when no listed adapter has an IPv4 address.
    std::string expected_ip = "127.0.0.1";
    AdapterMacList list;
    EnumAdapterMacAddrs(list);
    for (const auto& r : list) {
        // Goes from the listed address to the interface name and from there to its IPv4 address.
        // Stopping at the first hit keeps the preference order, so a preferred adapter without an
        // address is passed over.
        auto name = physical.find(r.mac);
        ASSERT_TRUE(name != physical.end()) << "listed, not physical: " << r.mac.c_str();
        if (auto ip = ipv4.find(name->second); ip != ipv4.end()) {
            expected_ip = ip->second;
            break;
        }
    }
    EXPECT_EQ(GetLocalIpAddr().str(), std::wstring(expected_ip.begin(), expected_ip.end()));

    const std::string host = first_line("/proc/sys/kernel/hostname");
    EXPECT_EQ(GetLocalComputerName().str(), std::wstring(host.begin(), host.end()));
}
