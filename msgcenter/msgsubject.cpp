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

namespace {

// The registry's owning share, which a notification copies. Never
// destroyed, so that a push at the module's end finds it empty rather than
// gone.
struct RegistryShare {
    std::mutex mutex;
    std::shared_ptr<CMsgSubject> subject;
};

RegistryShare& Share()
{
    static RegistryShare* const share = new RegistryShare;
    return *share;
}

CConfigSys& Config()
{
    static CConfigSys config;
    return config;
}

}  // namespace

CConfigSys::CConfigSys()
{
    auto subject = std::make_shared<CMsgSubject>();
    m_pSubject = subject.get();
    RegistryShare& share = Share();
    std::lock_guard<std::mutex> lock(share.mutex);
    share.subject = std::move(subject);
}

CConfigSys::~CConfigSys()
{
    if (!m_pSubject) return;
    m_pSubject = nullptr;
    std::shared_ptr<CMsgSubject> last;
    {
        RegistryShare& share = Share();
        std::lock_guard<std::mutex> lock(share.mutex);
        last.swap(share.subject);
    }
    // Deleted here, or by the notification in progress when it ends.
    last.reset();
}

std::shared_ptr<CMsgSubject> ShareMsgSubject()
{
    Config();
    RegistryShare& share = Share();
    std::lock_guard<std::mutex> lock(share.mutex);
    return share.subject;
}

extern "C" {

CMsgSubject* gGetMsgSubject()
{
    return Config().Subject();
}

// After the module's end (a host object removing itself as the process
// exits) there is no registry left to change.
void vrMsgSetObserver(void* observer)
{
    CMsgSubject* subject = gGetMsgSubject();
    if (observer && subject) subject->AddObserver(static_cast<IMsgObserver*>(observer));
}

void vrMsgRemoveObserver(void* observer)
{
    CMsgSubject* subject = gGetMsgSubject();
    if (observer && subject) subject->RemoveObserver(static_cast<IMsgObserver*>(observer));
}

}  // extern "C"
