// Helpers shared by the format tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A module's code in-process: every test starts and ends with an empty class
// cache, and what cleanup() releases must really be gone.
template <class Services>
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { Services::cleanup(); }
    void TearDown() override
    {
        VrHostTesting::failAllocationsFrom(0);
        Services::cleanup();
        EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0) << "cleanup left descriptions alive";
    }
};

}  // namespace FormatTesting
