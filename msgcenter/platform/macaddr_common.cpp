/*
 * Turns the adapters listed by the platform's own enumeration into an ordered list, and answers
 * queries for a hardware address and an IPv4 address from it. Each query enumerates afresh, so
 * nothing is cached between calls. The time stamp stands apart from the adapters.
 */
#include <ctime>
#include <cwchar>

#include "macaddr.h"

std::wstring MacText(const unsigned char (&a)[8])
{
    wchar_t text[32];
    std::swprintf(text, 32, L"%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5],
                  a[6], a[7]);
    return text;
}

// Pushing to the front reverses the wired PCI adapters: a chain of wired A, wireless B, wired C
// comes out as C, A, B.
void OrderAdapters(const std::set<std::wstring>& physical, const std::vector<AdapterInfo>& chain,
                   AdapterMacList& out)
{
    out.clear();
    for (const auto& adapter : chain) {
        if (physical.count(adapter.name) == 0) continue;
        AdapterMacRecord record{MacText(adapter.address), adapter.ipv4};
        if (adapter.wired_pci)
            out.push_front(std::move(record));
        else
            out.push_back(std::move(record));
    }
}

bool GetFirstMacAddr(CString& mac)
{
    AdapterMacList list;
    EnumAdapterMacAddrs(list);
    if (list.empty()) return false;
    mac = CString(list.front().mac);
    return true;
}

CString GetLocalIpAddr()
{
    AdapterMacList list;
    if (EnumAdapterMacAddrs(list) > 0) {
        for (const auto& record : list) {
            if (record.ipv4 != 0) {
                // The address is kept in network order: its first byte is the first part.
                const auto* b = reinterpret_cast<const unsigned char*>(&record.ipv4);
                wchar_t text[16];
                std::swprintf(text, 16, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                return CString(text);
            }
        }
    }
    return CString(L"127.0.0.1");
}

CString GetTimeStampMs()
{
    CString text;
    // Whole seconds scaled to milliseconds, so the last three digits are always 000.
    text.Format(L"%lld", static_cast<long long>(std::time(nullptr)) * 1000);
    return text;
}
