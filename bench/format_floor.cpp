// The floor of the cold container() build: the least that building the same
// registry could cost. It allocates and names the same descriptions and
// properties with new, keeps them in an ordered cache by name and makes the
// same addClass registrations on a new container; it skips everything else
// the module does (reference counts, arrays, attributes, class references,
// the version-independent container, representations). The program prints
// the cold build's median over the floor's, both measured in this process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bim/classes_container.h"
#include "frame/host_app_services.h"
#include "frame/module_globals.h"

namespace {

namespace Format = VrBm::Format;
using Services = Format::FORMAT_VERSION_NS::Internals::HostAppServices;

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
        std::wstring name;  // empty for a common class
        VrTfClass* common;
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
        for (const auto& [name, description] : Format::FORMAT_VERSION_NS::Internals::Globals::classCache()) {
            FloorInput::Class c{name.kwszPtr(), {}};
            for (VrTfProperty* p : description.get()->properties()) c.properties.emplace_back(p->name().kwszPtr());
            in.properties += c.properties.size();
            in.classes.push_back(std::move(c));
        }
        for (const Format::ClassesContainer::Call& call : container->calls()) {
            if (call.kind != Format::ClassesContainer::Call::kAddClass) continue;
            const std::wstring name = call.cls->name();
            const bool common = name.rfind(L"common ", 0) == 0;
            in.registrations.push_back(
                {call.id, common ? L"" : name, common ? call.cls : nullptr, VrTfVariant::Type(call.type)});
        }
        container.release();
        Services::cleanup();
        return in;
    }();
    return input;
}

void Floor(benchmark::State& state)
{
    const FloorInput& in = floorInput();
    for (auto _ : state) {
        std::map<std::wstring, VrTfClass*, std::less<>> cache;
        std::vector<FloorProperty*> properties;
        properties.reserve(in.properties);
        for (const FloorInput::Class& c : in.classes) {
            cache.emplace(c.name, new VrTfClass(c.name.c_str()));
            for (const std::wstring& p : c.properties) properties.push_back(new FloorProperty{p});
        }
        auto container = VrSmartPtr<Format::ClassesContainer>::adopt(
            static_cast<Format::ClassesContainer*>(Format::ClassesContainer::desc()->create()));
        for (const FloorInput::Registration& r : in.registrations) {
            VrTfClass* cls = r.common ? r.common : cache.find(std::wstring_view(r.name))->second;
            container->addClass(r.id, cls, r.type);
        }
        benchmark::DoNotOptimize(container.get());
        state.PauseTiming();
        container.release();
        for (FloorProperty* p : properties) delete p;
        for (auto& entry : cache) delete entry.second;
        state.ResumeTiming();
    }
    state.counters["classes"] = double(in.classes.size());
    state.counters["properties"] = double(in.properties);
    state.counters["registrations"] = double(in.registrations.size());
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Floor/" BENCH_VERSION, Floor)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    return true;
}();

// Shows the runs as usual and keeps the medians of the cold build and the
// floor.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto cold = reporter.medians.find("ColdContainerBuild/" BENCH_VERSION);
    const auto floor = reporter.medians.find("Floor/" BENCH_VERSION);
    if (cold != reporter.medians.end() && floor != reporter.medians.end() && floor->second > 0)
        std::printf("Cold container() build over its floor (medians): %.2f\n", cold->second / floor->second);
    return 0;
}
