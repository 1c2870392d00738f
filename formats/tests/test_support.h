// Helpers shared by the format tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "bim/runtime_property.h"
#include "vrbase/recorder.h"

namespace FormatTesting {

// Records the host calls made while `f` runs.
template <class F>
std::vector<std::string> recordCalls(F&& f)
{
    VrHostTesting::startRecording();
    try {
        f();
    } catch (...) {
        VrHostTesting::stopRecording();
        throw;
    }
    return VrHostTesting::stopRecording();
}

inline long count(const std::vector<std::string>& calls, const std::string& line)
{
    return std::count(calls.begin(), calls.end(), line);
}

inline const VrBmRuntimeProperty* property(const VrTfClass* cls, const wchar_t* name)
{
    for (VrTfProperty* p : cls->properties())
        if (p->name().compare(name) == 0) return static_cast<VrBmRuntimeProperty*>(p);
    return nullptr;
}

}  // namespace FormatTesting
