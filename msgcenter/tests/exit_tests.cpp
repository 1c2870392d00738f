// A host that ends its process while the channel is open and pushes keep
// coming: it calls std::exit without CloseConn. The module's end gives the
// registry up while the network thread still delivers; the pushes that come
// after that reach nobody, and the process must end cleanly, with its own
// exit code.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "msgsubject.h"
#include "rig.h"
#include "siomanager.h"
#include "host_program.h"

namespace {

using hostprog::fail;

class CountingObserver : public IMsgObserver {
public:
    void OnMessage(int, const wchar_t*) override { ++m_count; }
    int count() const { return m_count; }

private:
    std::atomic<int> m_count{0};
};

// None of these is destroyed: the process ends with them, as a host's
// objects may when it exits while still connected.
rig::NodeRig* g_peer = nullptr;
CSioManager* g_manager = nullptr;
CountingObserver* g_observer = nullptr;
std::string* g_data = nullptr;

}  // namespace

int main()
{
    // No settings of the user's: the public service, which is the peer.
    g_data = new std::string(rig::make_temp_dir());
    setenv("XDG_DATA_HOME", g_data->c_str(), 1);
    std::atexit([] { rig::remove_tree(*g_data); });
    g_peer = new rig::NodeRig("sio", "{\"version\":2}");
    hostprog::use_push_service(g_peer->url());

    g_observer = new CountingObserver;
    vrMsgSetObserver(g_observer);
    g_manager = new CSioManager;
    g_manager->SetSioParam(L"u", L"t", L"");
    g_manager->BindEvnet();
    g_manager->ConnSioServer();
    if (!g_peer->wait_for("connection")) return fail("no connection");
    // Type 2, "ok", many times over: most are still on their way at the exit.
    g_peer->command(R"({"cmd":"push_many","count":20000,"args":["CAISAm9r"]})");
    if (!rig::eventually([] { return g_observer->count() >= 100; })) return fail("the pushes did not arrive");
    std::printf("exiting after %d pushes, more on their way\n", g_observer->count());
    std::fflush(stdout);
    std::exit(0);
}
