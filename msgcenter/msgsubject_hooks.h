// Test hooks of the observer registry; null in the product.
#pragma once

// Called by a removal on a host thread when it is about to wait for a
// notification that may still call the removed observer, with the lock of
// the notifications in progress held: the tests learn there that the
// removal waits.
extern void (*gMsgRemovalWaitHook)();
