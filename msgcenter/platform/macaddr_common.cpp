#include <cwchar>

#include "macaddr.h"

std::wstring MacText(const unsigned char (&a)[8])
{
    wchar_t text[32];
    std::swprintf(text, 32, L"%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5],
                  a[6], a[7]);
    return text;
}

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
