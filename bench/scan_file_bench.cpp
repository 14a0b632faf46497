// Reading 1,000,000 points from BIN, LMB and LML files into a scan set, each against a baseline in the
// same run that reads the same file into a flat array of doubles. At the end the run prints, per format,
// the time ratio (goal: at most 3) and the memory the scan set holds per loaded point (goal: at most 72 B).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bin_reader.h"
#include "core/little_endian.h"
#include "core/lmb_reader.h"
#include "core/lml_reader.h"

namespace {

using namespace ZELM;

constexpr int linesPerFile = 1000;
constexpr int pointsPerLine = 1000;
constexpr std::size_t pointsPerFile = std::size_t(linesPerFile) * pointsPerLine;

std::filesystem::path benchFile(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

double coordinate(int line, int point, int axis) {
    return 1000.0 * line + 3.25 * point + 100000.0 * axis;
}

void putInt32(std::vector<unsigned char>& bytes, std::int32_t v) {
    bytes.resize(bytes.size() + 4);
    storeInt32LE(bytes.data() + bytes.size() - 4, v);
}
void putFloat32(std::vector<unsigned char>& bytes, float v) {
    bytes.resize(bytes.size() + 4);
    storeFloat32LE(bytes.data() + bytes.size() - 4, v);
}

void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::string& binFile() {
    static const std::string path = [] {
        std::vector<unsigned char> bytes(256, 0);
        std::memcpy(bytes.data(), "Zelvantrix Inc.", 16);
        storeInt32LE(bytes.data() + 16, 3);
        putInt32(bytes, pointsPerLine);
        putInt32(bytes, linesPerFile);
        bytes.resize(bytes.size() + 76, 0);
        for (int l = 0; l < linesPerFile; ++l)
            for (int p = 0; p < pointsPerLine; ++p) {
                for (int axis = 0; axis < 3; ++axis)
                    putInt32(bytes, static_cast<std::int32_t>(coordinate(l, p, axis)));
                putInt32(bytes, 100);
            }
        const auto file = benchFile("orbisk-bench-1m.bin");
        writeBytes(file, bytes);
        return file.string();
    }();
    return path;
}

const std::string& lmbFile() {
    static const std::string path = [] {
        std::vector<unsigned char> bytes;
        putInt32(bytes, 1);
        putFloat32(bytes, 1.0f);
        putInt32(bytes, 2);
        bytes.resize(bytes.size() + 260, 0);
        putInt32(bytes, 1);
        putInt32(bytes, linesPerFile);
        bytes.resize(bytes.size() + 16, 0);
        for (int l = 0; l < linesPerFile; ++l) {
            bytes.resize(bytes.size() + 16, 0);
            putInt32(bytes, l + 1);
            putInt32(bytes, pointsPerLine);
            bytes.resize(bytes.size() + 32, 0);
            for (int p = 0; p < pointsPerLine; ++p)
                for (int axis = 0; axis < 3; ++axis)
                    putFloat32(bytes, static_cast<float>(coordinate(l, p, axis) * 0.001));
        }
        const auto file = benchFile("orbisk-bench-1m.lmb");
        writeBytes(file, bytes);
        return file.string();
    }();
    return path;
}

void appendNumber(std::string& text, double value) {
    char digits[32];
    text.append(digits,
                std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9).ptr);
}

const std::string& lmlFile() {
    static const std::string path = [] {
        std::string text = "1\t1\t2\nScanPass1\t1\t" + std::to_string(linesPerFile) + "\n1\n";
        for (int l = 0; l < linesPerFile; ++l) {
            text += "F\t" + std::to_string(l + 1) + "\t" + std::to_string(pointsPerLine) +
                    "\t0\t0\t0\t0\t0\t0\t0\t0\n";
            for (int p = 0; p < pointsPerLine; ++p) {
                for (int axis = 0; axis < 3; ++axis) {
                    appendNumber(text, coordinate(l, p, axis) * 0.001);
                    text += axis < 2 ? '\t' : '\n';
                }
            }
        }
        const auto file = benchFile("orbisk-bench-1m.lml");
        std::ofstream(file, std::ios::trunc) << text;
        return file.string();
    }();
    return path;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <class Reader> void intoScanSet(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Reader reader;
        std::unique_ptr<_ScanSet<double>> set(reader.read(path));
        benchmark::DoNotOptimize(set.get());
    }
    // Memory held by one loaded set, per point, outside the timed loop.
    const std::size_t before = heapInUse();
    Reader reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(path));
    state.counters["bytes_per_point"] = double(heapInUse() - before) / double(pointsPerFile);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

// Baselines: the same bytes into x, y, z doubles, read in large blocks and decoded field by field.
void binIntoDoubles(benchmark::State& state) {
    std::vector<unsigned char> block(std::size_t(pointsPerLine) * 16);
    for (auto _ : state) {
        std::ifstream in(binFile(), std::ios::binary);
        std::vector<double> xyz;
        unsigned char header[256 + 84];
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const std::int32_t points = loadInt32LE(header + 256);
        const std::int32_t lines = loadInt32LE(header + 260);
        xyz.reserve(std::size_t(points) * std::size_t(lines) * 3);
        for (std::int32_t l = 0; l < lines; ++l) {
            in.read(reinterpret_cast<char*>(block.data()), std::streamsize(points) * 16);
            for (std::int32_t p = 0; p < points; ++p) {
                const unsigned char* r = block.data() + std::size_t(p) * 16;
                if (loadInt32LE(r + 12) < 100)
                    continue;
                xyz.push_back(loadInt32LE(r));
                xyz.push_back(loadInt32LE(r + 4));
                xyz.push_back(loadInt32LE(r + 8));
            }
        }
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

void lmbIntoDoubles(benchmark::State& state) {
    std::vector<unsigned char> block;
    for (auto _ : state) {
        std::ifstream in(lmbFile(), std::ios::binary);
        std::vector<double> xyz;
        unsigned char header[12 + 268];
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const std::int32_t frames = loadInt32LE(header + 12 + 264);
        in.ignore(16);
        for (std::int32_t f = 0; f < frames; ++f) {
            unsigned char record[56];
            in.read(reinterpret_cast<char*>(record), sizeof record);
            const std::uint32_t count = loadUInt32LE(record + 20);
            block.resize(std::size_t(count) * 12);
            in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()));
            for (std::uint32_t i = 0; i < count * 3; ++i)
                xyz.push_back(double(loadFloat32LE(block.data() + 4 * i)) * 1000.0);
        }
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

void lmlIntoDoubles(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(lmlFile());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<double> numbers;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            while (p < end && (*p == '\t' || *p == '\n' || *p == ' '))
                ++p;
            const char* word = p;
            while (p < end && *p != '\t' && *p != '\n' && *p != ' ')
                ++p;
            double value;
            if (std::from_chars(word, p, value).ptr == p && word != p)
                numbers.push_back(value * 1000.0);
        }
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

void binIntoScanSet(benchmark::State& state) {
    intoScanSet<_TransBinType3Reader<double>>(state, binFile());
}
void lmbIntoScanSet(benchmark::State& state) {
    intoScanSet<_TransLMBReader<double>>(state, lmbFile());
}
void lmlIntoScanSet(benchmark::State& state) {
    intoScanSet<_TransLMLReader<double>>(state, lmlFile());
}

BENCHMARK(binIntoDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(binIntoScanSet)->Unit(benchmark::kMillisecond);
BENCHMARK(lmbIntoDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(lmbIntoScanSet)->Unit(benchmark::kMillisecond);
BENCHMARK(lmlIntoDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(lmlIntoScanSet)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each format's ratio to its baseline of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            const auto bytes = run.counters.find("bytes_per_point");
            if (bytes != run.counters.end())
                bytesPerPoint_[run.benchmark_name()] = bytes->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* format : {"bin", "lmb", "lml"}) {
            const std::string name(format);
            const auto set = times_.find(name + "IntoScanSet");
            const auto flat = times_.find(name + "IntoDoubles");
            if (set == times_.end() || flat == times_.end())
                continue;
            std::cout << format << ": scan set / flat doubles = " << set->second / flat->second
                      << "x (goal <= 3), " << bytesPerPoint_[name + "IntoScanSet"]
                      << " bytes per loaded point (goal <= 72)\n";
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> bytesPerPoint_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
