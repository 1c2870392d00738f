// Pushed messages per second end to end on loopback: the socket.io v2
// server emits "pushMessageReturn" events as fast as it can, and the
// connection manager decodes each and hands it to an observer.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "msgsubject.h"
#include "rig.h"
#include "sample_payload.h"
#include "siomanager.h"
#include "vr365.h"
#include "vrcloudcomm.h"

namespace {

// Counts delivered messages and lets the main thread sleep until a total is reached. The mutex
// covers both count and target, so OnMessage may run on a different thread from the waiter.
class Counter : public IMsgObserver {
public:
    void OnMessage(int, const wchar_t*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_count >= m_target) m_cv.notify_all();
    }
    bool wait_for(long target, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The target is set under the lock that OnMessage takes, so no wakeup is lost: messages
        // counted before the call already satisfy the predicate, and later ones notify.
        m_target = target;
        return m_cv.wait_for(lock, timeout, [&] { return m_count >= m_target; });
    }
    long count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_count = 0;
    long m_target = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const long per_round = argc > 1 ? std::atol(argv[1]) : 20000;
    const int rounds = 3;
#ifndef _WIN32
    const std::string data = rig::make_temp_dir();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
#endif
    vr365SetLogSink([](int, const std::wstring&) {});  // one log line per message would dominate

    rig::NodeRig server("sio", "{\"version\":2}");
    CloudServerLink link;
    const std::string url = server.url();
    // Widening char by char holds only for ASCII text.
    link.SocketIoUrl() = CString(std::wstring(url.begin(), url.end()));
    CommunicationMgr::GetInstance()->SetServerLink(link);

    Counter counter;
    vrMsgSetObserver(&counter);
    int status = 0;
    {
        CSioManager manager;
        manager.SetSioParam(L"bench", L"token", L"");
        manager.BindEvnet();
        manager.ConnSioServer();
        // Waiting here keeps connection setup out of the first round's time.
        if (!server.wait_for("connection")) {
            std::fprintf(stderr, "no connection\n");
            return 1;
        }
        // Base64 text needs no JSON escaping, so it can be pasted into the command below.
        const std::string payload = sample_payload(200);
        long expected = 0;
        for (int r = 0; r < rounds; ++r) {
            // The counter is not reset between rounds, so the target is cumulative: with the
            // default 20000, the rounds wait for 20000, 40000 and 60000.
            expected += per_round;
            auto start = std::chrono::steady_clock::now();
            server.command("{\"cmd\":\"push_many\",\"count\":" + std::to_string(per_round) + ",\"args\":[\"" +
                           payload + "\"]}");
            if (!counter.wait_for(expected, std::chrono::seconds(120))) {
                std::fprintf(stderr, "only %ld of %ld messages arrived\n", counter.count(), expected);
                status = 1;
                // Leaving the loop, not main, still closes the connection and removes the
                // observer.
                break;
            }
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("e2e round %d: %ld pushed messages in %.3f s = %.0f messages/s\n", r + 1, per_round,
                        seconds, per_round / seconds);
        }
        manager.CloseConn();
    }
    vrMsgRemoveObserver(&counter);
    vr365SetLogSink(nullptr);
#ifndef _WIN32
    rig::remove_tree(data);
#endif
    return status;
}
