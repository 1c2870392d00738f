#include "msgsubject.h"

#include <algorithm>

#include "msgsubject_hooks.h"

void (*gMsgRemovalWaitHook)() = nullptr;

namespace {

// How many notifications this thread is delivering (an observer may notify
// in turn): a removal made inside one never waits, as the notification it
// runs in could be the one it waits for.
thread_local int t_delivering = 0;

class DeliveringScope {
public:
    DeliveringScope() { ++t_delivering; }
    ~DeliveringScope() { --t_delivering; }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;
};

}  // namespace

CMsgSubject::~CMsgSubject() = default;

void CMsgSubject::Notify(int type, const wchar_t* text)
{
    std::vector<IMsgObserver*> copy;
    std::list<const std::vector<IMsgObserver*>*>::iterator entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_observers;
        if (copy.empty()) return;
        entry = m_deliveries.insert(m_deliveries.end(), &copy);
    }
    // Ends the delivery also when an observer throws.
    struct Ending {
        CMsgSubject& subject;
        std::list<const std::vector<IMsgObserver*>*>::iterator entry;
        ~Ending()
        {
            {
                std::lock_guard<std::mutex> lock(subject.m_mutex);
                subject.m_deliveries.erase(entry);
            }
            subject.m_deliveryEnded.notify_all();
        }
    } ending{*this, entry};
    DeliveringScope delivering;
    // Outside the lock, so that an observer may register or remove observers.
    for (IMsgObserver* observer : copy) observer->OnMessage(type, text);
}

void CMsgSubject::AddObserver(IMsgObserver* observer)
{
    if (!observer) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observers.push_back(observer);
}

void CMsgSubject::RemoveObserver(IMsgObserver* observer)
{
    if (!observer) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    if (t_delivering > 0) return;
    // A notification that took its copy before the removal may still call
    // the observer: the host may delete it only once that one has ended.
    auto mayCall = [&] {
        return std::any_of(m_deliveries.begin(), m_deliveries.end(), [&](const auto* delivery) {
            return std::find(delivery->begin(), delivery->end(), observer) != delivery->end();
        });
    };
    if (!mayCall()) return;
    if (gMsgRemovalWaitHook) gMsgRemovalWaitHook();
    m_deliveryEnded.wait(lock, [&] { return !mayCall(); });
}
CConfigSys::CConfigSys() : m_pSubject(new CMsgSubject) {}

CConfigSys::~CConfigSys()
{
    if (!m_pSubject) return;
    delete m_pSubject;
    m_pSubject = nullptr;
}

extern "C" {

CMsgSubject* gGetMsgSubject()
{
    static CConfigSys config;
    return config.Subject();
}

void vrMsgSetObserver(void* observer)
{
    if (observer) gGetMsgSubject()->AddObserver(static_cast<IMsgObserver*>(observer));
}

void vrMsgRemoveObserver(void* observer)
{
    if (observer) gGetMsgSubject()->RemoveObserver(static_cast<IMsgObserver*>(observer));
}

}  // extern "C"
