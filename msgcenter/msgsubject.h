// The process-wide registry of the host's message observers and the exports
// through which the host reaches it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "msgcenter_api.h"

// Implemented by the host. `text` is valid only during the call.
//
// OnMessage runs on the network thread of the socket.io client of the
// CSioManager that received the message, one message at a time per manager,
// never on a thread of the host; with two managers, every observer gets the
// messages of both, and two OnMessage may run at once, one on each
// manager's thread. There an observer may register or remove observers
// (itself included; the change counts from the next message) and close the
// channel of any manager with CSioManager::CloseConn (the close starts at
// once and no further message of that manager is delivered; a later
// ConnSioServer from a host thread connects again). It may even delete a
// CSioManager, as long as no host thread calls into that manager or
// destroys it meanwhile; for a manager other than the one that delivered
// the message, also only while that manager's own network thread is not
// running its listeners (it may be inside OnMessage, after which it touches
// its manager no more). No call made there waits for a network thread.
// ConnSioServer called there, on any manager, is ignored, with a log line:
// the channel is opened again from a host thread. Everything else, above
// all work on the host's windows, belongs on the host's own thread: post the
// message there and return. While OnMessage runs, that manager's channel
// delivers nothing else, and a host thread's ConnSioServer, CloseConn or
// CSioManager destruction waits for it to return, so an observer must never
// wait for such a thread.
//
// Removing an observer from a thread that is not delivering
// (vrMsgRemoveObserver or RemoveObserver on a host thread) returns only
// once no notification that may still call it is running: a notification
// that had taken its copy of the list before the removal still delivers
// that one message to it, and the removal waits for that notification to
// end. After the return the observer is not called again and may be
// deleted. So an observer must never wait for a thread that removes
// observers either, and a host thread must not remove observers while it
// holds a lock that the host's log function or an observer takes: an
// observer of the notification it waits for may take it, and so may the
// manager's lines that CloseConn, ConnSioServer, BindEvnet and the
// destruction of a manager log there. A removal inside OnMessage never
// waits; the observer removed there may still be called by a notification
// running on another thread at that moment. To delete it, remove it once
// more from a host thread (a removal of an observer that is not registered
// waits the same way).
//
// Once the module has ended (natively, the process's exit while a manager
// is still connected), the pushes that still arrive reach no observer, and
// registering or removing one does nothing.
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

// Owns the registry from the first use of the module to its end. The
// destructor gives the registry up and leaves the pointer null; a push that
// is being delivered then holds a share of it (ShareMsgSubject), so the
// registry goes once that notification has ended.
class CConfigSys {
public:
    CConfigSys();
    CConfigSys(const CConfigSys&) = delete;
    CConfigSys& operator=(const CConfigSys&) = delete;
    virtual ~CConfigSys();

    CMsgSubject* Subject() const { return m_pSubject; }

private:
    // Atomic: natively the module's end may come while a network thread
    // still delivers.
    std::atomic<CMsgSubject*> m_pSubject{nullptr};
};

// The registry, shared for one notification; null once the module's end has
// given it up (a host that ends its process while still connected).
std::shared_ptr<CMsgSubject> ShareMsgSubject();

extern "C" {
VR365MSGCENTER_API void vrMsgSetObserver(void* observer);
VR365MSGCENTER_API void vrMsgRemoveObserver(void* observer);
VR365MSGCENTER_API CMsgSubject* gGetMsgSubject();
}
