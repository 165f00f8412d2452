#pragma once
// The baseline of the package figures: members' deflated bytes inflated from
// memory, each in one call into one buffer, nothing else. MB/s of output, the
// median of five passes.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// Seconds one pass over every member takes.
inline double QxBench_RawInflatePass(const std::vector<std::string>& deflated, std::vector<unsigned char>* out) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& member : deflated) {
        z_stream stream = {};
        inflateInit2(&stream, -15);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
        stream.avail_in = static_cast<uInt>(member.size());
        stream.next_out = out->data();
        stream.avail_out = static_cast<uInt>(out->size());
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double QxBench_RawInflateMBps(const std::vector<std::string>& deflated, size_t member_size) {
    std::vector<unsigned char> out(member_size);
    std::vector<double> rates;
    for (int pass = 0; pass < 5; ++pass) {
        const double s = QxBench_RawInflatePass(deflated, &out);
        rates.push_back(static_cast<double>(deflated.size() * member_size) / s / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}
