// Reading 1,000,000 points from BIN, LMB and LML files into a scan set, each against a baseline in the
// same run that reads the same file into a flat array of doubles. At the end the run prints, per format,
// the time ratio (goal: at most 3) and the memory the scan set holds per loaded point (goal: at most 72 B).
// For BIN it also times the first read in a fresh process, where the memory is new to the process and
// page faults count, against the same raw read in a fresh process (goal: at most 1.3).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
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
#include "core/scan_point_pool.h"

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

std::string binPath() {
    return benchFile("orbisk-bench-1m.bin").string();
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
        writeBytes(binPath(), bytes);
        return binPath();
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

// The heap and the point pool's chunks, which it maps itself.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + ScanPointPool::reservedBytes();
}

// Heap held by one loaded set, per point. Measured before anything is timed, in a child process of its own:
// the point pool keeps its chunks for the life of the process, so a set loaded after another one would
// reuse them and seem free (and a fork during the timed runs would make the pool's pages copy-on-write).
template <class Reader> double bytesPerLoadedPoint(const std::string& path) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const std::size_t before = heapInUse();
        Reader reader;
        std::unique_ptr<_ScanSet<double>> set(reader.read(path));
        const double perPoint = double(heapInUse() - before) / double(pointsPerFile);
        [[maybe_unused]] const auto written = write(channel[1], &perPoint, sizeof perPoint);
        _exit(0);
    }
    double perPoint = -1;
    [[maybe_unused]] const auto got = read(channel[0], &perPoint, sizeof perPoint);
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(channel[1]);
    return perPoint;
}

std::map<std::string, double>& bytesPerPoint() {
    static std::map<std::string, double> measured;
    return measured;
}

template <class Reader> void intoScanSet(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Reader reader;
        std::unique_ptr<_ScanSet<double>> set(reader.read(path));
        benchmark::DoNotOptimize(set.get());
        // Releasing the set is not part of reading it.
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_point"] = bytesPerPoint()[path];
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

// Baselines: the same bytes into x, y, z doubles, read in large blocks and decoded field by field. Like the
// point pool, which keeps its memory from one read to the next, they reuse their buffers.
void readBinIntoDoubles(const std::string& path, std::vector<unsigned char>& block, std::vector<double>& xyz) {
    std::ifstream in(path, std::ios::binary);
    xyz.clear();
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
}

void binIntoDoubles(benchmark::State& state) {
    std::vector<unsigned char> block(std::size_t(pointsPerLine) * 16);
    std::vector<double> xyz;
    for (auto _ : state) {
        readBinIntoDoubles(binFile(), block, xyz);
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

// The whole file in one read.
void readWholeFile(const std::string& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void lmbIntoDoubles(benchmark::State& state) {
    std::vector<char> file;
    std::vector<double> xyz;
    for (auto _ : state) {
        readWholeFile(lmbFile(), file);
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
        xyz.clear();
        xyz.reserve(file.size() / 4);
        const std::int32_t frames = loadInt32LE(bytes + 12 + 264);
        std::size_t at = 12 + 268 + 16;
        for (std::int32_t f = 0; f < frames; ++f) {
            const std::uint32_t count = loadUInt32LE(bytes + at + 20);
            at += 56;
            for (std::uint32_t i = 0; i < count * 3; ++i, at += 4)
                xyz.push_back(double(loadFloat32LE(bytes + at)) * 1000.0);
        }
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(pointsPerFile));
}

void lmlIntoDoubles(benchmark::State& state) {
    std::vector<char> text;
    std::vector<double> numbers;
    for (auto _ : state) {
        readWholeFile(lmlFile(), text);
        numbers.clear();
        numbers.reserve(pointsPerFile * 3 + std::size_t(linesPerFile) * 10);
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            while (p < end && (*p == '\t' || *p == '\n' || *p == ' '))
                ++p;
            const char* word = p;
            while (p < end && *p != '\t' && *p != '\n' && *p != ' ')
                ++p;
            double value;
            if (word != p && std::from_chars(word, p, value).ptr == p)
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
            // With repetitions, the medians stand for the runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string& name = run.run_name.function_name;
            times_[name] = run.GetAdjustedRealTime();
            const auto bytes = run.counters.find("bytes_per_point");
            if (bytes != run.counters.end())
                bytesPerPoint_[name] = bytes->second.value;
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

// First reads, each in a process of its own started afresh from this program; the process's own time
// (page faults included) is what counts, so other work on the machine weighs little.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

constexpr const char* firstReadOption = "--first-read=";

// In the child: one read of the BIN file (made by the parent), raw or into a scan set; prints its seconds.
int firstReadChild(const std::string& kind) {
    const std::string path = binPath();
    double seconds = 0;
    if (kind == "raw") {
        std::vector<unsigned char> block(std::size_t(pointsPerLine) * 16);
        std::vector<double> xyz;
        const double start = processSeconds();
        readBinIntoDoubles(path, block, xyz);
        seconds = processSeconds() - start;
        benchmark::DoNotOptimize(xyz.data());
    } else {
        _TransBinType3Reader<double> reader;
        const double start = processSeconds();
        std::unique_ptr<_ScanSet<double>> set(reader.read(path));
        seconds = processSeconds() - start;
        benchmark::DoNotOptimize(set.get());
    }
    std::cout << seconds << std::endl;
    return 0;
}

double runFirstReadChild(const char* kind) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        const std::string option = std::string(firstReadOption) + kind;
        execl("/proc/self/exe", "scan_file_bench", option.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    close(channel[1]);
    std::string text;
    char buffer[64];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(got));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return text.empty() ? -1 : std::stod(text);
}

// Alternating pairs of first reads; the ratio of the medians.
void reportFirstReads() {
    std::vector<double> raw, set;
    for (int round = 0; round < 9; ++round) {
        raw.push_back(runFirstReadChild("raw"));
        set.push_back(runFirstReadChild("set"));
    }
    std::sort(raw.begin(), raw.end());
    std::sort(set.begin(), set.end());
    const double rawMedian = raw[raw.size() / 2], setMedian = set[set.size() / 2];
    std::cout << "bin first read in a fresh process: scan set " << setMedian * 1e3 << " ms, flat doubles "
              << rawMedian * 1e3 << " ms, ratio " << setMedian / rawMedian << "x (goal <= 1.3)\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], firstReadOption, std::strlen(firstReadOption)) == 0)
        return firstReadChild(argv[1] + std::strlen(firstReadOption));
    benchmark::Initialize(&argc, argv);
    // The files are made and the memory measured before anything is timed.
    bytesPerPoint()[binFile()] = bytesPerLoadedPoint<_TransBinType3Reader<double>>(binFile());
    bytesPerPoint()[lmbFile()] = bytesPerLoadedPoint<_TransLMBReader<double>>(lmbFile());
    bytesPerPoint()[lmlFile()] = bytesPerLoadedPoint<_TransLMLReader<double>>(lmlFile());
    reportFirstReads();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
