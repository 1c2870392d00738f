/*
 * Lists network adapters on Linux from a sysfs folder, with IPv4 addresses taken from getifaddrs.
 * Each interface becomes an AdapterInfo, the set is sorted by interface index, and OrderAdapters
 * then filters and arranges it. The folder is a parameter, while the addresses still come from the
 * running system.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "macaddr.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty line, which callers treat as no value.
std::string read_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Returns the first IPv4 address of the interface in network byte order, or 0 when it has none or
// the list cannot be read.
uint32_t ipv4_of(const std::string& name)
{
    uint32_t result = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET && name == it->ifa_name) {
            result = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeifaddrs(list);
    return result;
}

std::wstring widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());  // interface names are ASCII
}

}  // namespace

int EnumAdapterMacAddrsIn(const std::string& sys_class_net, AdapterMacList& list)
{
    list.clear();
    std::error_code ec;
    std::vector<std::pair<long, AdapterInfo>> found;
    std::set<std::wstring> physical;
    // With the error code given, a folder that cannot be opened yields no entries instead of
    // throwing, and the result is 0.
    for (const auto& entry : fs::directory_iterator(sys_class_net, ec)) {
        const fs::path dir = entry.path();
        const std::string name = dir.filename().string();
        AdapterInfo info;
        info.name = widen(name);
        std::string address = read_line(dir / "address");
        unsigned bytes[8] = {};
        int n = std::sscanf(address.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2],
                            &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]);
        // For an empty line sscanf returns EOF, which is negative, so the loop is skipped and the
        // address stays zero. A six-byte address leaves the last two bytes zero.
        for (int i = 0; i < n && i < 8; ++i) info.address[i] = static_cast<unsigned char>(bytes[i]);
        info.ipv4 = ipv4_of(name);
        std::error_code link_ec;
        if (fs::exists(dir / "device", link_ec)) {
            physical.insert(info.name);
            const bool ethernet = read_line(dir / "type") == "1";
            const bool wireless =
                fs::exists(dir / "wireless", link_ec) || fs::exists(dir / "phy80211", link_ec);
            // The link's target ends in the bus name, so a path ending in "bus/pci" gives "pci".
            // This call also overwrites link_ec, so the test below concerns reading this link and
            // not the earlier checks.
            const fs::path subsystem = fs::read_symlink(dir / "device" / "subsystem", link_ec);
            info.wired_pci = ethernet && !wireless && !link_ec && subsystem.filename() == "pci";
        }
        long index = std::atol(read_line(dir / "ifindex").c_str());
        found.emplace_back(index, std::move(info));
    }
    // The system's order is the order of interface indices.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AdapterInfo> chain;
    for (auto& f : found) chain.push_back(std::move(f.second));
    OrderAdapters(physical, chain, list);
    return static_cast<int>(list.size());
}

int EnumAdapterMacAddrs(AdapterMacList& list)
{
    return EnumAdapterMacAddrsIn("/sys/class/net", list);
}

CString GetLocalComputerName()
{
    char name[260] = {};
    if (gethostname(name, sizeof name - 1) != 0) return CString();
    return CString(widen(name));
}
