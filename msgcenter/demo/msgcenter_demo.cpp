// Starts a local push-message service (the socket.io v2 server of the
// tests, on loopback), connects the message centre to it as the host
// would, pushes a few messages and prints what the observers receive.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "msgsubject.h"
#include "rig.h"
#include "siomanager.h"
#include "utf8.h"
#include "vdnMsg.pb.h"
#include "vr365.h"
#include "vrcloudcomm.h"

namespace {

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes: "Man" is 0x4D616E, giving
// 19, 22, 5, 46, so "TWFu". The uint8_t casts keep a byte above 0x7F from being sign-extended over
// its neighbours.
std::string base64(const std::string& bytes)
{
    static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    // The loop leaves zero, one or two bytes. A single byte fills two characters, its low bits
    // zero, and '=' makes up the four: "M" becomes "TQ==".
    if (bytes.size() - i == 1) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

// Builds a payload in the form DecodePushPayload takes apart: a serialized vdn_message, in base64
// because its raw bytes could not stand in a JSON string.
std::string push(long long type, const std::string& text)
{
    vdn_message msg;
    msg.set_type(type);
    msg.set_message(text);
    msg.set_from("push-service");
    msg.set_to("demo-user");
    return base64(msg.SerializeAsString());
}

std::mutex g_print;

class PrintingObserver : public IMsgObserver {
public:
    void OnMessage(int type, const wchar_t* text) override
    {
        std::lock_guard<std::mutex> lock(g_print);
        std::printf("observer: type %d, text \"%s\"\n", type, vrcloud::narrow_utf8(text).c_str());
        ++count;
    }
    // Atomic because OnMessage raises it on the manager's network thread while main polls it. It
    // goes up after the print, so a count of 3 means three lines are already out.
    std::atomic<int> count{0};
};

}  // namespace

int main(int argc, char** argv)
{
    // The user's token; the tests pass one of their own to look for it in
    // every output of this process.
    const std::string token = argc == 3 && std::string(argv[1]) == "--token" ? argv[2] : "demo-token";
#ifndef _WIN32
    const std::string data = rig::make_temp_dir();
    setenv("XDG_DATA_HOME", data.c_str(), 1);  // no server_private.ini: public mode
#endif
    // The sink takes g_print, which is not recursive, so main must not call the manager while
    // holding it: a line logged by that call on the same thread would deadlock.
    vr365SetLogSink([](int level, const std::wstring& text) {
        std::lock_guard<std::mutex> lock(g_print);
        std::printf("  log %d: %s\n", level, vrcloud::narrow_utf8(text.c_str()).c_str());
    });

    rig::NodeRig service("sio", "{\"version\":2}");
    std::printf("local push-message service (socket.io 2, Engine.IO 3) on %s\n", service.url().c_str());
    CloudServerLink link;
    const std::string url = service.url();
    link.SocketIoUrl() = CString(std::wstring(url.begin(), url.end()));
    CommunicationMgr::GetInstance()->SetServerLink(link);

    PrintingObserver observer;
    vrMsgSetObserver(&observer);
    int status = 0;
    {
        // The manager lives in its own scope so that it is gone before the observer is removed and
        // the log sink is reset below.
        CSioManager manager;
        manager.SetSioParam(L"demo-user", CString(std::wstring(token.begin(), token.end())), L"");
        manager.BindEvnet();
        manager.ConnSioServer();
        rig::Event connection;
        if (!service.wait_for("connection", &connection)) {
            std::fprintf(stderr, "the message centre did not connect\n");
            return 1;
        }
        const auto& query = (*connection.json)["query"];
        if (!query.HasMember("utoken") || query["utoken"] != token.c_str()) {
            std::fprintf(stderr, "the service did not receive the user's token\n");
            return 1;
        }
        {
            std::lock_guard<std::mutex> lock(g_print);
            std::printf("the service received the user's token in the connect query (not shown)\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The third entry has 11 characters, not a multiple of 4, so Base64Decode refuses it and
        // no observer sees it. That is why four pushes should give three messages.
        const std::string pushes[] = {push(1, "Welcome to Vorlane cloud services"),
                                      push(7, "Project \"Tower B\" was shared with you · 项目已共享"),
                                      "not base64!", push(2, "Signed in on another computer")};
        for (const auto& p : pushes) {
            {
                std::lock_guard<std::mutex> lock(g_print);
                std::printf("service pushes \"pushMessageReturn\" %s\n", p.c_str());
            }
            service.command("{\"cmd\":\"push\",\"args\":[" + rig::json_quote(p) + "]}");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        if (!rig::eventually([&] { return observer.count >= 3; })) {
            std::fprintf(stderr, "not every message arrived\n");
            // Only the exit status records the failure here; the channel is still closed and the
            // cleanup below still runs.
            status = 1;
        }
        manager.CloseConn();
    }
    // Called on a thread that is not delivering, so it returns only when no notification can still
    // call the observer, which is a local of this function.
    vrMsgRemoveObserver(&observer);
    vr365SetLogSink(nullptr);
#ifndef _WIN32
    rig::remove_tree(data);
#endif
    std::printf("%d messages handed to the observer; connection closed\n", observer.count.load());
    return status;
}
