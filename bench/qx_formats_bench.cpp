// Field lookups in a 64 KB JSON-RPC message, over JSON text and over the same
// message in CBOR (microseconds per field), and CBOR encode and decode of a
// 1 MB tree (bytes per second).
#include <benchmark/benchmark.h>

#include <chrono>

#include <string>
#include <vector>

#include "bench/qx_bench_heap.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_smo.h"

namespace {

// {"jsonrpc":"2.0","id":42,"method":"io.write","params":{"items":[{...}...],"stream":7,"last":"end"}}
std::string MakeJsonMessage(size_t target) {
    std::string text = R"({"jsonrpc":"2.0","id":42,"method":"io.write","params":{"items":[)";
    for (int i = 0; text.size() < target - 64; ++i) {
        if (i > 0) {
            text += ",";
        }
        text += R"({"name":"file_)" + std::to_string(i) + R"(.bin","size":)" + std::to_string(i * 131) +
                R"(,"note":"text with \"quotes\" and [brackets]"})";
    }
    text += R"(],"stream":7,"last":"end"}})";
    return text;
}

tQxSmo* MakeTree(size_t target_bytes) {
    tQxSmo* root = Qx_Smo_CreateObject(nullptr);
    tQxSmo* items = Qx_Smo_CreateArray(nullptr);
    Qx_Smo_AddChild(root, "items", 0, items);
    uint32_t size = 0;
    for (int i = 0; size < target_bytes; ++i) {
        for (int j = 0; j < 256; ++j) {
            tQxSmo* item = Qx_Smo_Build(nullptr, "{name=s size=I ratio=f ok=T tags=[s s]}", "an item name",
                                        static_cast<int64_t>(i) * 1000 + j, j * 0.5, "alpha", "beta");
            Qx_Smo_AddChild(items, nullptr, 0, item);
        }
        Qx_Smo_Serialize_CBOR(root, nullptr, &size);
    }
    tQxSmo* stream = Qx_Smo_CreateInteger(nullptr, 7);
    Qx_Smo_AddChild(root, "stream", 0, stream);
    tQxSmo* last = Qx_Smo_CreateString(nullptr, "end", 0);
    Qx_Smo_AddChild(root, "last", 0, last);
    return root;
}

std::vector<char> Encode(const tQxSmo* root) {
    uint32_t size = 0;
    Qx_Smo_Serialize_CBOR(root, nullptr, &size);
    std::vector<char> out(size);
    Qx_Smo_Serialize_CBOR(root, out.data(), &size);
    return out;
}

const char* const kFields[] = {"jsonrpc", "method", "stream", "last"};

void BM_JsonReadField64K(benchmark::State& state) {
    const std::string message = MakeJsonMessage(64 * 1024);
    const char* key = kFields[state.range(0)];
    char dst[64];
    int32_t written = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qx_Json_ReadField(message.c_str(), static_cast<int32_t>(message.size()), key, 0, dst,
                                                   sizeof(dst), &written));
    }
    state.SetLabel(key);
}
BENCHMARK(BM_JsonReadField64K)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_CborReadField64K(benchmark::State& state) {
    // The same message as CBOR, grown to the same 64 KB.
    tQxSmo* root = Qx_Smo_Build(nullptr, "{jsonrpc=s id=i method=s}", "2.0", 42, "io.write");
    tQxSmo* params = Qx_Smo_CreateObject(nullptr);
    tQxSmo* items = Qx_Smo_CreateArray(nullptr);
    Qx_Smo_AddChild(root, "params", 0, params);
    Qx_Smo_AddChild(params, "items", 0, items);
    uint32_t size = 0;
    for (int i = 0; size < 64 * 1024 - 64; ++i) {
        Qx_Smo_AddChild(items, nullptr, 0,
                        Qx_Smo_Build(nullptr, "{name=s size=i note=s}", ("file_" + std::to_string(i) + ".bin").c_str(),
                                     i * 131, "text with \"quotes\" and [brackets]"));
        Qx_Smo_Serialize_CBOR(root, nullptr, &size);
    }
    Qx_Smo_AddChild(params, "stream", 0, Qx_Smo_CreateInteger(nullptr, 7));
    Qx_Smo_AddChild(params, "last", 0, Qx_Smo_CreateString(nullptr, "end", 0));
    const std::vector<char> message = Encode(root);
    Qx_Smo_Delete(root);

    const char* key = kFields[state.range(0)];
    char dst[64];
    int32_t written = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qx_Cbor_ReadField(message.data(), static_cast<int32_t>(message.size()), key, 0, dst,
                                                   sizeof(dst), &written));
    }
    state.SetLabel(key);
}
BENCHMARK(BM_CborReadField64K)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_CborEncode1MB(benchmark::State& state) {
    tQxSmo* root = MakeTree(1024 * 1024);
    uint32_t needed = 0;
    Qx_Smo_Serialize_CBOR(root, nullptr, &needed);
    std::vector<char> out(needed);
    for (auto _ : state) {
        uint32_t size = needed;
        benchmark::DoNotOptimize(Qx_Smo_Serialize_CBOR(root, out.data(), &size));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * needed);
    Qx_Smo_Delete(root);
}
BENCHMARK(BM_CborEncode1MB)->Unit(benchmark::kMillisecond);

// Decoded trees come and go as in the simulator, whose heap keeps freed memory.
const bool s_simulator_heap = [] {
    QxBench_SimulatorHeap();
    return true;
}();

// Decode (with the tree's deletion) against encode of the same tree, both
// timed in this run: the goal is decode_per_encode of at least 0.5.
void BM_CborDecode1MB(benchmark::State& state) {
    tQxSmo* source = MakeTree(1024 * 1024);
    const std::vector<char> data = Encode(source);
    const auto decode_start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tQxSmo* root = nullptr;
        benchmark::DoNotOptimize(Qx_Smo_Deserialize_CBOR(nullptr, nullptr,
                                                         reinterpret_cast<const uint8_t*>(data.data()),
                                                         static_cast<uint32_t>(data.size()), &root));
        Qx_Smo_Delete(root);
    }
    const double decode_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - decode_start).count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    std::vector<char> out(data.size());
    const int encodes = 20;
    const auto encode_start = std::chrono::steady_clock::now();
    for (int i = 0; i < encodes; ++i) {
        uint32_t size = static_cast<uint32_t>(out.size());
        benchmark::DoNotOptimize(Qx_Smo_Serialize_CBOR(source, out.data(), &size));
    }
    const double encode_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - encode_start).count();
    Qx_Smo_Delete(source);
    const double mb = static_cast<double>(data.size()) / 1e6;
    const double decode_mbps = decode_s > 0 ? mb * static_cast<double>(state.iterations()) / decode_s : 0;
    const double encode_mbps = encode_s > 0 ? mb * encodes / encode_s : 0;
    state.counters["decode_MBps"] = decode_mbps;
    state.counters["encode_MBps"] = encode_mbps;
    state.counters["decode_per_encode"] = encode_mbps > 0 ? decode_mbps / encode_mbps : 0;
}
BENCHMARK(BM_CborDecode1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
