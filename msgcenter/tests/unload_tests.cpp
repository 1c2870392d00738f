// A host that deletes the manager inside OnMessage and then, at once, lets
// the message centre go: on Windows it unloads vr365msgcenter.dll (linked
// for delay loading, as a host that loads it when needed would), natively
// it returns from main. The peer never answers the client's close, so the
// client's release outlasts the host's last call by websocketpp's close
// timeout. The process must go on and end cleanly, natively without waiting
// for that close.
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "msgsubject.h"
#include "rig.h"
#include "siomanager.h"
#include "host_program.h"

using namespace std::chrono_literals;

namespace {

using hostprog::fail;

class DeletingObserver : public IMsgObserver {
public:
    explicit DeletingObserver(CSioManager* manager) : m_manager(manager) {}
    void OnMessage(int, const wchar_t*) override
    {
        if (CSioManager* manager = m_manager.exchange(nullptr)) {
            delete manager;
            m_deleted = true;
        }
    }
    bool deleted() const { return m_deleted; }

private:
    std::atomic<CSioManager*> m_manager;
    std::atomic<bool> m_deleted{false};
};

// Never destroyed: natively the peer still holds the close when main
// returns and the process ends, as a process's sockets do at its end.
rig::NodeRig* g_peer = nullptr;

}  // namespace

int main()
{
    // The handshake, the default namespace, one push (type 7, "abc"); then
    // the peer reads nothing more.
    const std::string handshake =
        R"(0{"sid":"unload","upgrades":[],"pingInterval":25000,"pingTimeout":60000})";
    const std::string push = R"(42["pushMessageReturn","CAcSA2FiYw=="])";
    g_peer = new rig::NodeRig("raw", "{\"script\":[{\"text\":" + rig::json_quote(handshake) +
                                         "},{\"text\":\"40\"},{\"text\":" + rig::json_quote(push) +
                                         "},{\"pause\":true}]}");
    hostprog::use_push_service(g_peer->url());

    auto* manager = new CSioManager;
    DeletingObserver observer(manager);
    vrMsgSetObserver(&observer);
    manager->SetSioParam(L"u", L"t", L"");
    manager->BindEvnet();
    manager->ConnSioServer();
    if (!rig::eventually([&] { return observer.deleted(); })) return fail("the push did not arrive");
    vrMsgRemoveObserver(&observer);
    if (!g_peer->wait_for("paused")) return fail("the peer did not stop reading");
    const auto deleted = std::chrono::steady_clock::now();

#ifdef _WIN32
    HMODULE dll = GetModuleHandleW(L"vr365msgcenter.dll");
    if (!dll) return fail("vr365msgcenter.dll is not loaded");
    if (!FreeLibrary(dll)) return fail("FreeLibrary");
    // The thread that releases the deleted manager's client holds the DLL
    // until it has ended, which the peer delays by the close timeout; then
    // the DLL goes.
    if (!GetModuleHandleW(L"vr365msgcenter.dll"))
        return fail("vr365msgcenter.dll was unloaded while its threads still ran");
    if (!rig::eventually([] { return GetModuleHandleW(L"vr365msgcenter.dll") == nullptr; }, 60s))
        return fail("vr365msgcenter.dll stays loaded");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - deleted)
            .count();
    std::printf("vr365msgcenter.dll unloaded %lld ms after the deletion\n", static_cast<long long>(ms));
#else
    (void)deleted;
    std::printf("returning from main right after the deletion\n");
#endif
    return 0;
}
