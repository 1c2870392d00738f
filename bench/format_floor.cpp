// The floor of the cold container() build: what building the same registry
// costs at the least. It allocates the same descriptions (host class
// descriptions, named at construction) and the same properties (host
// property objects, named through setName) with new, keeps the descriptions
// in an ordered cache by name in the host's string order, and makes the same
// addClass registrations on a new container. It skips everything else the
// module does: the cache lookup of every description call, reference
// counts, arrays, attributes, the other property settings, class
// references, the version-independent container and the representations.
// A plainer floor keeps its own names (std::wstring) instead of the host's
// objects, for comparison. The program prints the cold build's median over
// each floor's, from rounds that alternate between them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bim/classes_container.h"
#include "bim/runtime_property.h"
#include "frame/host_app_services.h"
#include "frame/module_globals.h"

namespace {

namespace Format = VrBm::Format;
using Services = Format::FORMAT_VERSION_NS::Internals::HostAppServices;
using Format::FORMAT_VERSION_NS::Internals::NameOrder;
using Property = VrRxObjectImpl<VrBmRuntimeProperty, VrBmRuntimeProperty>;

struct FloorProperty {
    std::wstring name;
};

// What the floor builds, taken once from a build of the module: the
// described classes with their property names, and the registrations.
struct FloorInput {
    struct Class {
        std::wstring name;
        std::vector<std::wstring> properties;
    };
    struct Registration {
        unsigned id;
        size_t cls;         // index into classes, for a class row
        VrTfClass* common;  // the common class, for a common row
        VrTfVariant::Type type;
    };
    std::vector<Class> classes;
    std::vector<Registration> registrations;
    size_t properties = 0;
};

const FloorInput& floorInput()
{
    static const FloorInput input = [] {
        FloorInput in;
        auto container = Services::container();
        std::map<std::wstring, size_t> index;
        for (const auto& [name, description] : Format::FORMAT_VERSION_NS::Internals::Globals::classCache()) {
            FloorInput::Class c{name.kwszPtr(), {}};
            for (VrTfProperty* p : description.get()->properties())
                c.properties.emplace_back(p->name().kwszPtr());
            in.properties += c.properties.size();
            index[c.name] = in.classes.size();
            in.classes.push_back(std::move(c));
        }
        for (const Format::ClassesContainer::Call& call : container->calls()) {
            if (call.kind != Format::ClassesContainer::Call::kAddClass) continue;
            const std::wstring name = call.cls->name();
            const bool common = name.rfind(L"common ", 0) == 0;
            in.registrations.push_back({call.id, common ? 0 : index.at(name), common ? call.cls : nullptr,
                                        VrTfVariant::Type(call.type)});
        }
        container.release();
        Services::cleanup();
        return in;
    }();
    return input;
}

// How a floor names what it makes: with the host's objects, or plainly.
struct HostObjects {
    using Cache = std::map<VrString, VrTfClass*, NameOrder>;
    using Prop = Property;
    static VrString key(const std::wstring& name) { return VrString(name.c_str()); }
    static Prop* property(const std::wstring& name)
    {
        auto* p = new Property();
        p->setName(VrString(name.c_str()));
        return p;
    }
    static void drop(Prop* p) { vrrxRelease(p); }
};
struct PlainObjects {
    using Cache = std::map<std::wstring, VrTfClass*>;
    using Prop = FloorProperty;
    static const std::wstring& key(const std::wstring& name) { return name; }
    static Prop* property(const std::wstring& name) { return new FloorProperty{name}; }
    static void drop(Prop* p) { delete p; }
};

// One floor build; returns its duration. What it made is dropped untimed.
template <class Objects>
std::chrono::nanoseconds floorBuild(const FloorInput& in)
{
    std::vector<VrTfClass*> classes(in.classes.size());
    std::vector<typename Objects::Prop*> properties;
    properties.reserve(in.properties);
    const auto start = std::chrono::steady_clock::now();
    typename Objects::Cache cache;
    for (size_t i = 0; i < in.classes.size(); ++i) {
        const FloorInput::Class& c = in.classes[i];
        classes[i] = new VrTfClass(c.name.c_str());
        cache.emplace(Objects::key(c.name), classes[i]);
        for (const std::wstring& name : c.properties) properties.push_back(Objects::property(name));
    }
    auto container = VrSmartPtr<Format::ClassesContainer>::adopt(
        static_cast<Format::ClassesContainer*>(Format::ClassesContainer::desc()->create()));
    for (const FloorInput::Registration& r : in.registrations)
        container->addClass(r.id, r.common ? r.common : classes[r.cls], r.type);
    benchmark::DoNotOptimize(container.get());
    const auto took = std::chrono::steady_clock::now() - start;
    container.release();
    for (auto* p : properties) Objects::drop(p);
    for (VrTfClass* c : classes) delete c;
    return took;
}

// One cold build of the module; returns its duration.
std::chrono::nanoseconds coldBuild()
{
    const auto start = std::chrono::steady_clock::now();
    auto container = Services::container();
    benchmark::DoNotOptimize(container.get());
    const auto took = std::chrono::steady_clock::now() - start;
    container.release();
    Services::cleanup();
    return took;
}

void Floor(benchmark::State& state)
{
    const FloorInput& in = floorInput();
    for (auto _ : state)
        state.SetIterationTime(std::chrono::duration<double>(floorBuild<HostObjects>(in)).count());
    state.counters["classes"] = double(in.classes.size());
    state.counters["properties"] = double(in.properties);
    state.counters["registrations"] = double(in.registrations.size());
}

// The warm call's floor: one lookup of the same name in a plain ordered map
// of the same names, the key made for the call.
void WarmLookupFloor(benchmark::State& state)
{
    std::map<std::wstring, void*> cache;
    for (const FloorInput::Class& c : floorInput().classes) cache.emplace(c.name, nullptr);
    for (auto _ : state) {
        std::wstring name(L"WallType");
        benchmark::DoNotOptimize(cache.find(name));
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Floor/" BENCH_VERSION, Floor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("WarmLookupFloor/" BENCH_VERSION, WarmLookupFloor)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    return true;
}();

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process between runs, so that no run pays
    // for fresh pages that another did not.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio from alternating rounds, so that a change in the machine's
    // load meets both alike.
    const FloorInput& in = floorInput();
    std::vector<double> cold, floor, plain;
    auto ms = [](std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (int round = 0; round < 31; ++round) {
        cold.push_back(ms(coldBuild()));
        floor.push_back(ms(floorBuild<HostObjects>(in)));
        plain.push_back(ms(floorBuild<PlainObjects>(in)));
    }
    std::printf(
        "Medians of 31 alternating rounds: cold container() build %.2f ms, floor %.2f ms, plain floor %.2f "
        "ms\n",
        median(cold), median(floor), median(plain));
    std::printf("Cold container() build over its floor: %.2f (over the plain floor: %.2f)\n",
                median(cold) / median(floor), median(cold) / median(plain));
    return 0;
}
