#include "msgsubject.h"

#include <algorithm>

CMsgSubject::~CMsgSubject() = default;

void CMsgSubject::Notify(int type, const wchar_t* text)
{
    std::vector<IMsgObserver*> copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_observers;
    }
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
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
