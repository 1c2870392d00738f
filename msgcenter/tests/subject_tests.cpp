#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "msgsubject.h"
#include "msgsubject_hooks.h"

namespace {

struct Delivery {
    std::string who;
    int type;
    std::wstring text;
    bool operator==(const Delivery&) const = default;
};

struct Journal {
    std::mutex mutex;
    std::vector<Delivery> deliveries;
};

class Recorder : public IMsgObserver {
public:
    Recorder(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    void OnMessage(int type, const wchar_t* text) override
    {
        std::lock_guard<std::mutex> lock(m_journal.mutex);
        m_journal.deliveries.push_back({m_name, type, text});
    }

private:
    std::string m_name;
    Journal& m_journal;
};

// Removes itself (and registers a late observer) while being notified.
class SelfRemover : public IMsgObserver {
public:
    explicit SelfRemover(IMsgObserver* late) : m_late(late) {}
    void OnMessage(int, const wchar_t*) override
    {
        ++calls;
        vrMsgRemoveObserver(this);
        vrMsgSetObserver(m_late);
    }
    int calls = 0;

private:
    IMsgObserver* m_late;
};

}  // namespace

// The registry is process-wide: every test leaves it as it found it.
TEST(ObserverRegistry, DeliversInRegistrationOrderWithDuplicates)
{
    Journal journal;
    Recorder a("a", journal), b("b", journal);
    vrMsgSetObserver(nullptr);
    vrMsgSetObserver(&a);
    vrMsgSetObserver(&b);
    vrMsgSetObserver(&a);
    gGetMsgSubject()->Notify(7, L"abc");
    EXPECT_EQ(journal.deliveries,
              (std::vector<Delivery>{{"a", 7, L"abc"}, {"b", 7, L"abc"}, {"a", 7, L"abc"}}));

    journal.deliveries.clear();
    vrMsgRemoveObserver(&a);  // both entries
    vrMsgRemoveObserver(nullptr);
    Recorder never("never", journal);
    vrMsgRemoveObserver(&never);
    gGetMsgSubject()->Notify(-1, L"");
    EXPECT_EQ(journal.deliveries, (std::vector<Delivery>{{"b", -1, L""}}));

    vrMsgRemoveObserver(&b);
    journal.deliveries.clear();
    gGetMsgSubject()->Notify(1, L"nobody");
    EXPECT_TRUE(journal.deliveries.empty());
}

TEST(ObserverRegistry, ChangesMadeDuringDeliveryCountFromTheNextMessage)
{
    Journal journal;
    Recorder late("late", journal);
    SelfRemover remover(&late);
    vrMsgSetObserver(&remover);
    gGetMsgSubject()->Notify(1, L"first");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(journal.deliveries.empty());
    gGetMsgSubject()->Notify(2, L"second");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(journal.deliveries, (std::vector<Delivery>{{"late", 2, L"second"}}));
    vrMsgRemoveObserver(&late);
}

// Run under ThreadSanitizer: registrations on host threads while the
// network thread notifies.
TEST(ObserverRegistry, RegistrationRacesWithNotification)
{
    Journal journal;
    Recorder steady("steady", journal);
    vrMsgSetObserver(&steady);
    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    std::vector<std::unique_ptr<Recorder>> transient;
    for (int t = 0; t < 3; ++t) transient.push_back(std::make_unique<Recorder>("t", journal));
    for (int t = 0; t < 3; ++t) {
        hosts.emplace_back([&, t] {
            while (!stop) {
                vrMsgSetObserver(transient[t].get());
                vrMsgRemoveObserver(transient[t].get());
            }
        });
    }
    for (int i = 0; i < 2000; ++i) gGetMsgSubject()->Notify(i, L"x");
    stop = true;
    for (auto& h : hosts) h.join();
    int steady_count = 0;
    for (const auto& d : journal.deliveries) steady_count += d.who == "steady";
    EXPECT_EQ(steady_count, 2000);
    vrMsgRemoveObserver(&steady);
}

namespace {

// What the removal test sees, in one place under one lock.
struct RemovalScene {
    std::mutex mutex;
    std::condition_variable changed;
    bool busy_started = false;
    bool gate_open = false;
    bool removal_waits = false;
    bool removal_returned = false;
    int late_calls = 0;
    int calls_after_return = 0;

    template <typename Pred>
    void wait_for(Pred pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, pred);
    }
    template <typename F>
    void update(F f)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            f();
        }
        changed.notify_all();
    }
};

RemovalScene* g_scene = nullptr;

// First in the list: holds the notification until the test opens the gate;
// it may remove the second observer on the way.
class Busy : public IMsgObserver {
public:
    explicit Busy(IMsgObserver* remove_inside) : m_remove_inside(remove_inside) {}
    void OnMessage(int, const wchar_t*) override
    {
        if (m_remove_inside) vrMsgRemoveObserver(m_remove_inside);
        g_scene->update([] { g_scene->busy_started = true; });
        g_scene->wait_for([] { return g_scene->gate_open; });
    }

private:
    IMsgObserver* m_remove_inside;
};

// Second in the list: the one the host removes and then would delete.
class Late : public IMsgObserver {
public:
    void OnMessage(int, const wchar_t*) override
    {
        g_scene->update([] {
            ++g_scene->late_calls;
            if (g_scene->removal_returned) ++g_scene->calls_after_return;
        });
    }
};

}  // namespace

// A host removes its observer and deletes it: once the removal has returned
// no notification may call it any more. The one that had taken its copy
// before still delivers to it, and the removal waits for that one. The
// observer may have been removed inside OnMessage already (which never
// waits); removing it again from the host waits the same way.
TEST(ObserverRegistry, ARemovalOnAHostThreadReturnsOnceNoNotificationCanCallTheObserver)
{
    for (bool removed_inside : {false, true}) {
        SCOPED_TRACE(removed_inside ? "removed inside OnMessage first" : "removed by the host only");
        RemovalScene scene;
        g_scene = &scene;
        Late late;
        Busy busy(removed_inside ? &late : nullptr);
        vrMsgSetObserver(&busy);
        vrMsgSetObserver(&late);
        gMsgRemovalWaitHook = [] { g_scene->update([] { g_scene->removal_waits = true; }); };

        std::thread network([] { gGetMsgSubject()->Notify(1, L"one"); });
        scene.wait_for([&] { return scene.busy_started; });
        std::thread host([&] {
            vrMsgRemoveObserver(&late);
            scene.update([&] { scene.removal_returned = true; });
        });
        // Either the removal waits, or it came back while the notification
        // that still holds the observer had not even reached it.
        scene.wait_for([&] { return scene.removal_waits || scene.removal_returned; });
        {
            std::lock_guard<std::mutex> lock(scene.mutex);
            EXPECT_TRUE(scene.removal_waits) << "the removal returned while a notification could still call "
                                                "the observer";
        }
        scene.update([&] { scene.gate_open = true; });
        host.join();
        network.join();
        EXPECT_EQ(scene.late_calls, 1);  // the copy's one message
        EXPECT_EQ(scene.calls_after_return, 0);

        gGetMsgSubject()->Notify(2, L"two");
        EXPECT_EQ(scene.late_calls, 1);
        gMsgRemovalWaitHook = nullptr;
        vrMsgRemoveObserver(&busy);
        g_scene = nullptr;
    }
}

// At the module's end the registry goes while a network thread may still be
// delivering (natively the process ends that way, see msgcenter_unload): the
// end of that notification must not touch it. ASan sees the use after free.
TEST(ObserverRegistry, ANotificationOutlivesTheRegistry)
{
    struct Held : IMsgObserver {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool gone = false;
        void OnMessage(int, const wchar_t*) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            inside = true;
            changed.notify_all();
            changed.wait(lock, [&] { return gone; });
        }
    } held;
    auto* subject = new CMsgSubject;
    subject->AddObserver(&held);
    std::thread network([&] { subject->Notify(1, L"last"); });
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        held.changed.wait(lock, [&] { return held.inside; });
    }
    delete subject;
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.gone = true;
    }
    held.changed.notify_all();
    network.join();
}
