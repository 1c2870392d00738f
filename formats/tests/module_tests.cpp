// The 2024 module file, loaded and driven the way the host does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bim/module.h"
#include "format_module.h"
#include "test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

using FormatTesting::recordCalls;
using VrHost::FormatModule;

namespace {

// Modules and host libraries lie beside the test program.
std::string besideMe(const std::string& file)
{
    char buf[4096] = {0};
#if defined(_WIN32)
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    const char sep = '\\';
#else
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) buf[n] = 0;
    const char sep = '/';
#endif
    std::string dir(buf);
    dir.erase(dir.find_last_of(sep) + 1);
    return dir + file;
}

const std::string kModule = "ZB_Vuduzu2024Ridarov.qmx";

// Containers alive besides the module's: the common container, made on first
// use, lives as long as the process.
long containersBesidesTheModule()
{
    VrBm::Format::versionCommon::Internals::HostAppServices::container();
    return VrHostTesting::liveObjects("ClassesContainer");
}

TEST(Module, ApiVersionIs25AndIgnoresWhatTheOutputsHeld)
{
    FormatModule m(besideMe(kModule));
    EXPECT_EQ(m.versionNamespace(), "version2024");
    int32_t v[4] = {-1, 7, 7, 7};
    EXPECT_EQ(m.getApiVersion(v), 0);
    EXPECT_EQ(v[0], 25);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
}

TEST(Module, ModuleObjectLifecycle)
{
    FormatModule m(besideMe(kModule));
    auto create = reinterpret_cast<VrRxModule* (*)(VrModuleHandle*)>(
#if defined(_WIN32)
        reinterpret_cast<void*>(GetProcAddress(HMODULE(m.handle()), "vrrxCreateModuleObject")));
#else
        dlsym(m.handle(), "vrrxCreateModuleObject"));
#endif
    VrModuleHandle handle = m.handle();
    VrRxModule* object = create(&handle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(handle, nullptr) << "the first call takes the handle over";
    EXPECT_EQ(object->moduleHandle(), m.handle());

    VrModuleHandle second = m.handle();
    EXPECT_EQ(create(&second), object);
    EXPECT_EQ(second, m.handle()) << "later calls leave the variable alone";

    EXPECT_EQ(object->loadReference(), 0);
    object->addLoadReference();
    object->addLoadReference();
    object->releaseLoadReference();
    EXPECT_EQ(object->loadReference(), 1);

    const std::string path = VrHostTesting::narrow(object->moduleFileName().kwszPtr());
    EXPECT_GE(path.size(), kModule.size());
    EXPECT_EQ(path.substr(path.size() - kModule.size()), kModule);

    object->destroyModule();
    VrModuleHandle third = m.handle();
    VrRxModule* fresh = create(&third);
    EXPECT_EQ(third, nullptr) << "after destroyModule a new object takes the handle";
    EXPECT_EQ(fresh->moduleHandle(), m.handle());
    fresh->destroyModule();
}

TEST(Module, InitAndUninitLoadAndUnloadTheHostModulesInOrder)
{
    FormatModule m(besideMe(kModule));
    VrRxModule* object = m.createModuleObject();
    auto calls = recordCalls([&] { object->initApp(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"VrBmModule::initApp", "loadDependency ZB_Base",
                                               "loadDependency ZB_LoaderBase"}));
    EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0) << "initApp builds no description";

    // Never filled: nothing to release; the base, then the modules.
    const std::vector<std::string> baseAndModules = {"VrBmModule::uninitApp", "UnloadDependency ZB_Base",
                                                     "UnloadDependency ZB_LoaderBase"};
    calls = recordCalls([&] { object->uninitApp(); });
    EXPECT_EQ(calls, baseAndModules);
    EXPECT_EQ(VrBmModule::dependencyCount(L"ZB_Base"), 0);

    // Filled: uninitApp releases every description and the container before
    // the base uninitialises and the host modules they belong to go.
    object->initApp();
    {
        auto c = m.container();
        EXPECT_GT(VrHostTesting::liveObjects("VrTfClass"), 2990);
    }
    const long descriptions = VrHostTesting::liveObjects("VrTfClass");
    const long containers = VrHostTesting::liveObjects("ClassesContainer");
    calls = recordCalls([&] { object->uninitApp(); });
    const auto base = std::find(calls.begin(), calls.end(), baseAndModules.front());
    EXPECT_EQ(std::count(calls.begin(), base, "destroy VrTfClass"), descriptions);
    EXPECT_EQ(std::count(calls.begin(), base, "destroy ClassesContainer"), 1);
    EXPECT_EQ(std::vector<std::string>(base, calls.end()), baseAndModules);
    EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0);
    EXPECT_EQ(VrHostTesting::liveObjects("property"), 0);
    EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), containers - 1);
    object->destroyModule();
}

// The module class is exported whole, special members included, so that a
// host can derive from it or copy it as it can any exported module class.
TEST(Module, ModuleClassIsExportedWhole)
{
    FormatModule m(besideMe(kModule));
    const std::string cls = "27VrBmVuduzu2024RidarovModule";
    for (const std::string& mangled : {"_ZN" + cls + "C2Ev",          // default constructor
                                       "_ZN" + cls + "C2ERKS_",       // copy constructor
                                       "_ZN" + cls + "C2EOS_",        // move constructor
                                       "_ZN" + cls + "aSERKS_",       // copy assignment
                                       "_ZN" + cls + "aSEOS_",        // move assignment
                                       "_ZN" + cls + "D2Ev",          // destructor
                                       "_ZN" + cls + "7initAppEv",    // initApp
                                       "_ZN" + cls + "9uninitAppEv",  // uninitApp
                                       "_ZTV" + cls}) {               // its virtual table
#if defined(_WIN32)
        EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(HMODULE(m.handle()), mangled.c_str())), nullptr)
            << mangled;
#else
        EXPECT_NE(dlsym(m.handle(), mangled.c_str()), nullptr) << mangled;
#endif
    }
}

TEST(Module, UnloadingWithoutUninitReleasesWhatIsStillHeld)
{
    const long containers = containersBesidesTheModule();
    {
        FormatModule m(besideMe(kModule));
        m.createModuleObject()->initApp();
        m.container();
        EXPECT_GT(VrHostTesting::liveObjects("VrTfClass"), 0);
        m.moduleObject()->destroyModule();
        m.unload();
    }
    EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0);
    EXPECT_EQ(VrHostTesting::liveObjects("property"), 0);
    EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), containers);
}

struct ModuleCase {
    const char* file;
    const char* ns;
    size_t containerCalls;  // init, addClass and addRepresentation calls
    size_t storages;
};

const ModuleCase kModules[] = {
    {"ZB_Vuduzu2024Ridarov.qmx", "version2024", 1 + 4492 + 4393, 1},
    {"ZB_Format2018Classes.qmx", "version2018", 1 + 4024 + 3886, 93},
    {"ZB_Format2016Classes.qmx", "version2016", 1 + 3792 + 3658, 144},
};

TEST(Module, EveryModuleLoadsBuildsCleansUpAndUnloadsInALoopLeavingNothingBehind)
{
    const long containers = containersBesidesTheModule();
    for (const ModuleCase& mc : kModules) {
        SCOPED_TRACE(mc.file);
        for (int round = 0; round < 2; ++round) {
            FormatModule m(besideMe(mc.file));
            EXPECT_EQ(m.versionNamespace(), mc.ns);
            VrRxModule* object = m.createModuleObject();
            object->initApp();
            {
                auto c = m.container();
                EXPECT_EQ(c->calls().size(), mc.containerCalls);
                EXPECT_EQ(m.unusedStorages().size(), mc.storages);
            }
            m.cleanup();
            EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0);
            {
                auto c = m.container();  // rebuilt after cleanup
                EXPECT_EQ(c->calls().size(), mc.containerCalls);
            }
            object->uninitApp();
            object->destroyModule();
            m.unload();
            EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), containers);
            EXPECT_EQ(VrHostTesting::liveObjects("VrTfClass"), 0);
            EXPECT_EQ(VrHostTesting::liveObjects("property"), 0);
        }
    }
}

TEST(Module, AContainerThatCannotBeCreatedGivesAnEmptyPointerAndRegistersNothing)
{
    const long containers = containersBesidesTheModule();
    for (const ModuleCase& mc : kModules) {
        SCOPED_TRACE(mc.file);
        FormatModule m(besideMe(mc.file));
        VrRxModule* object = m.createModuleObject();
        object->initApp();
        m.unusedStorages();  // its descriptions are no part of the registry
        VrHostTesting::failNextContainerCreate();
        VrSmartPtr<VrBm::Format::ClassesContainer> failed;
        const std::vector<std::string> calls = recordCalls([&] { failed = m.container(); });
        EXPECT_TRUE(failed.isNull());
        EXPECT_EQ(calls, std::vector<std::string>{});
        EXPECT_EQ(VrHostTesting::liveObjects("ClassesContainer"), containers);
        {
            // Nothing was cached: the next call builds the whole registry.
            auto c = m.container();
            ASSERT_FALSE(c.isNull());
            EXPECT_EQ(c->calls().size(), mc.containerCalls);
        }
        object->uninitApp();
        object->destroyModule();
        m.unload();
    }
}

TEST(Loader, RefusesFilesThatAreNotFormatModules)
{
    struct Case {
        std::string file;
        const char* expected;
    };
#if defined(_WIN32)
    const std::string hostLibrary = "libvrbase.dll";
#else
    const std::string hostLibrary = "libvrbase.so";
#endif
    for (const Case& c : {Case{besideMe("no-such-module.qmx"), "cannot be loaded"},
                          Case{besideMe(hostLibrary), "the export vrrxGetApiVersion is missing"}}) {
        try {
            FormatModule m(c.file);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const VrHost::LoadError& e) {
            EXPECT_NE(std::strstr(e.what(), c.expected), nullptr) << e.what();
        }
    }
}

}  // namespace
