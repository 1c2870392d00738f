#include "msgsubject.h"

#include <algorithm>
#include <condition_variable>
#include <list>

#include "msgsubject_hooks.h"

void (*gMsgRemovalWaitHook)() = nullptr;

namespace {

// How many notifications this thread is delivering (an observer may notify
// in turn): a removal made inside one never waits, as the notification it
// runs in could be the one it waits for.
thread_local int t_delivering = 0;

}  // namespace

// The copies of the list that notifications in progress deliver to. Taken
// together with the copy under the registry's mutex, and then guarded by
// its own.
struct CMsgSubject::Deliveries {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<const std::vector<IMsgObserver*>*> copies;
    using Entry = decltype(copies)::iterator;

    bool MayCall(IMsgObserver* observer) const
    {
        return std::any_of(copies.begin(), copies.end(), [&](const auto* copy) {
            return std::find(copy->begin(), copy->end(), observer) != copy->end();
        });
    }
};

CMsgSubject::CMsgSubject() : m_deliveries(std::make_shared<Deliveries>()) {}

CMsgSubject::~CMsgSubject() = default;

void CMsgSubject::Notify(int type, const wchar_t* text)
{
    std::vector<IMsgObserver*> copy;
    std::shared_ptr<Deliveries> deliveries;
    Deliveries::Entry entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_observers;
        if (copy.empty()) return;
        deliveries = m_deliveries;
        std::lock_guard<std::mutex> recording(deliveries->mutex);
        entry = deliveries->copies.insert(deliveries->copies.end(), &copy);
    }
    // This thread delivers until the end, which takes the record out also
    // when an observer throws.
    struct Delivering {
        Deliveries& deliveries;
        Deliveries::Entry entry;
        Delivering(Deliveries& d, Deliveries::Entry e) : deliveries(d), entry(e) { ++t_delivering; }
        ~Delivering()
        {
            --t_delivering;
            {
                std::lock_guard<std::mutex> lock(deliveries.mutex);
                deliveries.copies.erase(entry);
            }
            deliveries.ended.notify_all();
        }
    } delivering(*deliveries, entry);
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
    std::shared_ptr<Deliveries> deliveries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
        deliveries = m_deliveries;
    }
    if (t_delivering > 0) return;
    // A notification that took its copy before the removal may still call
    // the observer: the host may delete it only once that one has ended.
    // Every such copy was recorded before the list changed above.
    std::unique_lock<std::mutex> lock(deliveries->mutex);
    if (!deliveries->MayCall(observer)) return;
    if (gMsgRemovalWaitHook) gMsgRemovalWaitHook();
    deliveries->ended.wait(lock, [&] { return !deliveries->MayCall(observer); });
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
