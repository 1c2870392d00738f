// Test aids of the stand-in host: a recorder of host calls, live-object
// counts and an allocation switch. Off by default; tests switch them on.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "vrbase/export.h"

namespace VrHostTesting {

// While recording, host stand-ins append one line per call they receive,
// such as "addClass 12 common 5825 9", and one per counted object they
// destroy, such as "destroy VrTfClass".
VRBASE_API void startRecording();
VRBASE_API std::vector<std::string> stopRecording();
// Read inline: every host call asks, and a call into the library to ask
// would cost the module's hot paths more than the work they record.
VRBASE_API extern std::atomic<bool> g_recording;
inline bool isRecording()
{
    return g_recording.load(std::memory_order_relaxed);
}
VRBASE_API void record(const std::string& line);

// Number of host objects of a kind alive now ("VrTfClass", "property",
// "attribute", "ClassesContainer").
VRBASE_API long liveObjects(const char* kind);
// A kind is named once and then counted by its number, without a lock:
// counting must not weigh on what the benchmarks measure.
VRBASE_API int objectKind(const char* kind);
VRBASE_API const char* objectKindName(int kind);
VRBASE_API void objectCreated(int kind);
VRBASE_API void objectDestroyed(int kind);

// vrrxAlloc returns null from the n-th call on (counting from 1); 0 switches
// the failure off.
VRBASE_API void failAllocationsFrom(long n);

VRBASE_API std::string narrow(const wchar_t* text);

}  // namespace VrHostTesting

#define VR_RECORD(expr)                                                    \
    do {                                                                   \
        if (::VrHostTesting::isRecording()) ::VrHostTesting::record(expr); \
    } while (0)
