// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "macaddr.h"

namespace {

const wchar_t kAdapterClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
// Set in "Characteristics" for an adapter backed by hardware.
constexpr DWORD kPhysicalAdapter = 0x4;

std::wstring widen(const char* s)
{
    std::wstring out;
    for (; *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return out;
}

}  // namespace

// Walks the subkeys of the adapter class and collects the identifiers of those marked as hardware.
// If the class key cannot be opened the set is empty, and OrderAdapters then drops every adapter.
std::set<std::wstring> PhysicalAdapterIds()
{
    std::set<std::wstring> ids;
    HKEY cls = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdapterClassKey, 0, KEY_READ, &cls) != ERROR_SUCCESS) return ids;
    for (DWORD index = 0;; ++index) {
        wchar_t name[260] = {};
        // The enumeration overwrites this with the length of the name it found, so it must be set
        // to the full capacity again for each subkey.
        DWORD name_len = 260;
        if (RegEnumKeyExW(cls, index, name, &name_len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(cls, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        DWORD characteristics = 0;
        DWORD size = sizeof characteristics;
        DWORD type = 0;
        if (RegQueryValueExW(sub, L"Characteristics", nullptr, &type,
                             reinterpret_cast<BYTE*>(&characteristics), &size) == ERROR_SUCCESS) {
            // Registry strings may be stored without a terminator. At most 260 bytes, or 130
            // characters, are written, so the last element stays zero and ends the text.
            wchar_t id[131] = {};  // 260 bytes and a terminator
            DWORD id_size = 260;
            if (RegQueryValueExW(sub, L"NetCfgInstanceId", nullptr, &type, reinterpret_cast<BYTE*>(id),
                                 &id_size) == ERROR_SUCCESS &&
                (characteristics & kPhysicalAdapter) && id[0] != L'\0')
                ids.insert(id);
        }
        RegCloseKey(sub);
    }
    RegCloseKey(cls);
    return ids;
}

int EnumAdapterMacAddrs(AdapterMacList& list)
{
    list.clear();
    const std::set<std::wstring> physical = PhysicalAdapterIds();

    // GetAdaptersInfo reads the buffer's size here and, when it is too small, writes back the size
    // needed. The buffer is then allocated again and the call below fills it.
    ULONG size = 704;
    auto* info = static_cast<IP_ADAPTER_INFO*>(std::malloc(size));
    if (!info) return 0;
    if (GetAdaptersInfo(info, &size) == ERROR_BUFFER_OVERFLOW) {
        std::free(info);
        info = static_cast<IP_ADAPTER_INFO*>(std::malloc(size));
        if (!info) return 0;
    }
    if (GetAdaptersInfo(info, &size) != NO_ERROR) {
        std::free(info);
        return 0;
    }
    std::vector<AdapterInfo> chain;
    for (IP_ADAPTER_INFO* a = info; a; a = a->Next) {
        AdapterInfo adapter;
        // The adapter name is the same braced identifier that the registry holds as
        // NetCfgInstanceId, which lets OrderAdapters match the two.
        adapter.name = widen(a->AdapterName);
        std::memcpy(adapter.address, a->Address, 8);
        in_addr addr{};
        if (inet_pton(AF_INET, a->IpAddressList.IpAddress.String, &addr) == 1) adapter.ipv4 = addr.s_addr;
        adapter.wired_pci = a->Type == MIB_IF_TYPE_ETHERNET && std::strstr(a->Description, "PCI") != nullptr;
        chain.push_back(std::move(adapter));
    }
    std::free(info);
    OrderAdapters(physical, chain, list);
    return static_cast<int>(list.size());
}

CString GetLocalComputerName()
{
    wchar_t name[260] = {};
    // One less than the array, so the zeroed last element remains a terminator.
    DWORD size = 259;
    if (!GetComputerNameW(name, &size)) return CString();
    return CString(name);
}
