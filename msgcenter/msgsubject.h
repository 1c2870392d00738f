// The process-wide registry of the host's message observers and the exports
// through which the host reaches it.
#pragma once

#include <mutex>
#include <vector>

#include "msgcenter_api.h"

// Implemented by the host. `text` is valid only during the call.
class IMsgObserver {
public:
    virtual void OnMessage(int type, const wchar_t* text) = 0;

protected:
    // Observers belong to the host and are never deleted through this
    // interface; a virtual destructor would also add a slot to the table.
    ~IMsgObserver() = default;
};

class VR365MSGCENTER_API CMsgSubject {
public:
    CMsgSubject() = default;
    CMsgSubject(const CMsgSubject&) = delete;
    CMsgSubject& operator=(const CMsgSubject&) = delete;
    virtual ~CMsgSubject();

    virtual void Notify(int type, const wchar_t* text);
    virtual void AddObserver(IMsgObserver* observer);
    virtual void RemoveObserver(IMsgObserver* observer);

private:
    std::vector<IMsgObserver*> m_observers;
    std::mutex m_mutex;
};

class CConfigSys {
public:
    CConfigSys();
    CConfigSys(const CConfigSys&) = delete;
    CConfigSys& operator=(const CConfigSys&) = delete;
    virtual ~CConfigSys();

    CMsgSubject* Subject() const { return m_pSubject; }

private:
    CMsgSubject* m_pSubject = nullptr;
};

extern "C" {
VR365MSGCENTER_API void vrMsgSetObserver(void* observer);
VR365MSGCENTER_API void vrMsgRemoveObserver(void* observer);
VR365MSGCENTER_API CMsgSubject* gGetMsgSubject();
}
