#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "msgsubject.h"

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
