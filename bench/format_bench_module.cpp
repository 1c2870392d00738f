// Cost of one format module's registry: the cold container() build (every
// description built and registered) and a warm description call (cache
// lookup only). Compiled once per module.
#include <benchmark/benchmark.h>

#include <string>

#include "describe.h"
#include "frame/host_app_services.h"

namespace {

using Services = VrBm::Format::FORMAT_VERSION_NS::Internals::HostAppServices;

void ColdContainerBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto container = Services::container();
        benchmark::DoNotOptimize(container.get());
        state.PauseTiming();
        container.release();
        Services::cleanup();
        state.ResumeTiming();
    }
}

void WarmDescriptionCall(benchmark::State& state)
{
    auto container = Services::container();
    for (auto _ : state) benchmark::DoNotOptimize(VrBm::Format::BENCH_WARM_DESCRIPTION());
    container.release();
    Services::cleanup();
}

const bool registered = [] {
    const std::string version = BENCH_VERSION;
    benchmark::RegisterBenchmark(("ColdContainerBuild/" + version).c_str(), ColdContainerBuild)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("WarmDescriptionCall/" + version).c_str(), WarmDescriptionCall)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    return true;
}();

}  // namespace
