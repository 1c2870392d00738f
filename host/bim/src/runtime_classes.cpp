/*
 * Hands out one class object per name from a mutex-guarded table that creates entries on demand;
 * the dummy getters build a name and use the same table.
 */
#include "bim/runtime_classes.h"

#include <map>
#include <mutex>
#include <string>

#include "vrbase/recorder.h"

VrTfClass* vrbmRuntimeClass(const wchar_t* name)
{
    static std::mutex mutex;
    // Runtime classes live as long as the process, as the host's do.
    static auto* classes = new std::map<std::wstring, VrTfClass*>();
    std::lock_guard<std::mutex> lock(mutex);
    // Indexing inserts a null pointer for a new name, and the reference lets the next line fill it
    // in place.
    VrTfClass*& cls = (*classes)[name];
    if (!cls) cls = new VrTfClass(name);
    return cls;
}

VrTfClass* dummyPairClass(const VrString& name)
{
    VR_RECORD("dummyPairClass " + VrHostTesting::narrow(name.kwszPtr()));
    const std::wstring full = L"dummyPairClass(" + std::wstring(name.kwszPtr()) + L")";
    return vrbmRuntimeClass(full.c_str());
}

VrTfClass* dummyESEntityClass()
{
    VR_RECORD("dummyESEntityClass");
    return vrbmRuntimeClass(L"dummyESEntityClass()");
}
