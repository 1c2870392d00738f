// The process-wide registry of the host's message observers and the exports
// through which the host reaches it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "msgcenter_api.h"

// Implemented by the host. `text` is valid only during the call.
//
// OnMessage runs on the network thread of the message centre's socket.io
// client, one message at a time, never on a thread of the host. There an
// observer may register or remove observers (itself included; the change
// counts from the next message), close the channel with
// CSioManager::CloseConn (the close starts at once and no further message
// is delivered; a later ConnSioServer from a host thread connects again)
// and even delete its CSioManager, as long as no host thread calls into
// that manager or destroys it meanwhile. ConnSioServer called there is
// ignored, with a log line: the channel is opened again from a host thread.
// Everything else, above all work on the host's windows, belongs on the
// host's own thread: post the message there and return. While OnMessage
// runs, the channel delivers nothing else, and a host thread's
// ConnSioServer, CloseConn or CSioManager destruction waits for it to
// return, so an observer must never wait for such a thread.
//
// Removing an observer from a thread that is not delivering
// (vrMsgRemoveObserver or RemoveObserver on a host thread) returns only
// once no notification that may still call it is running: a notification
// that had taken its copy of the list before the removal still delivers
// that one message to it, and the removal waits for that notification to
// end. After the return the observer is not called again and may be
// deleted. So an observer must never wait for a thread that removes
// observers either. A removal inside OnMessage never waits; the observer
// removed there may still be called by a notification running on another
// thread at that moment. To delete it, remove it once more from a host
// thread (a removal of an observer that is not registered waits the same
// way).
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
    CMsgSubject();
    CMsgSubject(const CMsgSubject&) = delete;
    CMsgSubject& operator=(const CMsgSubject&) = delete;
    virtual ~CMsgSubject();

    virtual void Notify(int type, const wchar_t* text);
    virtual void AddObserver(IMsgObserver* observer);
    virtual void RemoveObserver(IMsgObserver* observer);

private:
    std::vector<IMsgObserver*> m_observers;
    std::mutex m_mutex;
    // The notifications in progress: a removal on a host thread waits until
    // none that may still call the observer is left. Each notification
    // holds a share, so that its end never touches a registry that is
    // being destroyed (the module's end while a network thread delivers).
    struct Deliveries;
    std::shared_ptr<Deliveries> m_deliveries;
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
