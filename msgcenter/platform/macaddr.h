// Identifies the machine by the hardware address of its first physical
// network adapter.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "vr_cstring.h"

struct AdapterMacRecord {
    std::wstring mac;
    uint32_t ipv4 = 0;  // network byte order, 0 when the adapter has none
};

using AdapterMacList = std::list<AdapterMacRecord>;

// One adapter as the system lists it.
struct AdapterInfo {
    std::wstring name;           // identifier matched against the physical set
    unsigned char address[8]{};  // hardware address, zero-filled
    uint32_t ipv4 = 0;
    bool wired_pci = false;  // Ethernet on a PCI bus
};

// Text of the 8 address bytes, "%02X" each, joined by "-".
std::wstring MacText(const unsigned char (&address)[8]);

// The physical adapters of `chain` in preference order: wired PCI adapters
// first (each put in front), then the others in the system's order.
void OrderAdapters(const std::set<std::wstring>& physical, const std::vector<AdapterInfo>& chain,
                   AdapterMacList& out);

int EnumAdapterMacAddrs(AdapterMacList& list);
bool GetFirstMacAddr(CString& mac);
CString GetLocalComputerName();
CString GetLocalIpAddr();
CString GetTimeStampMs();

#ifdef _WIN32
// Identifiers of the adapters that the network class key marks physical.
std::set<std::wstring> PhysicalAdapterIds();
#else
// The adapters found under a sysfs network-class folder (normally
// "/sys/class/net"): an interface with a "device" link is physical.
int EnumAdapterMacAddrsIn(const std::string& sys_class_net, AdapterMacList& list);
#endif
