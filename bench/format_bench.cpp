// Cost of the 2024 registry: the cold container() build (every description
// built and registered) and a warm description call (cache lookup only).
#include <benchmark/benchmark.h>

#include "describe.h"
#include "frame/host_app_services.h"

using VrBm::Format::version2024::Internals::HostAppServices;

static void ColdContainerBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto container = HostAppServices::container();
        benchmark::DoNotOptimize(container.get());
        state.PauseTiming();
        container.release();
        HostAppServices::cleanup();
        state.ResumeTiming();
    }
}
BENCHMARK(ColdContainerBuild)->Unit(benchmark::kMillisecond);

static void WarmDescriptionCall(benchmark::State& state)
{
    auto container = HostAppServices::container();
    for (auto _ : state) benchmark::DoNotOptimize(VrBm::Format::version2024::describeWallType());
    container.release();
    HostAppServices::cleanup();
}
BENCHMARK(WarmDescriptionCall);
