// Decoding pushed messages: the event packet, the base64 text, the
// vdn_message and the wide text handed to the observers. One thread: the
// figures are per core.
#include <benchmark/benchmark.h>

#include "payload.h"
#include "sample_payload.h"
#include "socketio/internal/sio_packet.h"
#include "vr365.h"

namespace {

void BM_DecodePayload(benchmark::State& state)
{
    auto arg = sio::string_message::create(sample_payload(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        PushMessage out;
        std::string error;
        bool ok = DecodePushPayload(arg, out, error);
        const wchar_t* wide = gStrfromutf8(out.message.c_str());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(wide);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(arg->get_string().size()));
}
BENCHMARK(BM_DecodePayload)->Arg(200)->Arg(4000);

// The whole way from the WebSocket message: packet, JSON, payload, text.
void BM_DecodePushEventPacket(benchmark::State& state)
{
    const std::string wire = "42[\"pushMessageReturn\",\"" + sample_payload(200) + "\"]";
    sio::packet_manager mgr;
    size_t delivered = 0;
    mgr.set_decode_callback([&](const sio::packet& p) {
        const auto& items = std::as_const(*p.get_message()).get_vector();
        PushMessage out;
        std::string error;
        if (DecodePushPayload(items[1], out, error) && gStrfromutf8(out.message.c_str())) ++delivered;
    });
    for (auto _ : state) mgr.put_payload(wire);
    if (delivered != static_cast<size_t>(state.iterations()))
        state.SkipWithError("a message was not decoded");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePushEventPacket);

}  // namespace

BENCHMARK_MAIN();
