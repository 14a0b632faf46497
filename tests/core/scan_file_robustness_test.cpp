// Every reader, fed every truncation and thousands of single-byte corruptions of a small valid file, must
// end in a result or an error of the system's tree: never a crash, a hang, a sanitizer report, another
// exception, or an allocation sized by a damaged count rather than by the file.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/bin_reader.h"
#include "core/bin_writer.h"
#include "core/lmb_reader.h"
#include "core/lmb_writer.h"
#include "core/lml_reader.h"
#include "core/lml_writer.h"
#include "tests/core/scan_file_bytes.h"
#include "tests/core/scan_file_sets.h"

namespace {

std::atomic<bool> trackingAllocations{false};
std::atomic<std::size_t> largestAllocation{0};

} // namespace

// The largest single request while a read runs. These replacements pair malloc with free themselves;
// GCC's optimiser sees only the free and warns about a mismatch it cannot know is intended.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (trackingAllocations.load(std::memory_order_relaxed))
        largestAllocation.store(std::max(largestAllocation.load(std::memory_order_relaxed), size),
                                std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace ZELM;
using namespace orbisk_test;

// Memory that a read may ask for in one piece: the stream buffer and block reads of at most 64 KiB,
// or a multiple of the file's size for what the file really holds.
std::size_t allocationBound(std::size_t fileSize) {
    return (std::size_t(1) << 16) + 16 * fileSize;
}

struct ReaderKind {
    const char* name;
    const char* extension;
    std::function<void(const _ScanSet<double>&, const std::string&)> write;
    std::function<void(const std::string&)> read;
    std::function<void(const std::string&)> readIntoList;
};

std::unique_ptr<_ScanSet<double>> smallScan() {
    auto set = makeSet({{{true, {{1000, -2000, 3000}, {1500.5, 2500, -3500}}},
                         noLine(),
                         {true, {}},
                         {true, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}}},
                        {},
                        {{true, {{-1, -2, -3}}}}});
    addFrameInfo(*set, 0, 0, "Frame1", {0.25, 0.5, 1, 2, 4, 8});
    return set;
}

template <class Reader> void readOne(const std::string& path) {
    Reader reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(path));
}

template <class Reader> void readList(const std::string& path) {
    Reader reader;
    ScanSetList<double> sets;
    struct Owner {
        ScanSetList<double>& sets;
        ~Owner() {
            for (auto* s : sets)
                delete s;
        }
    } owner{sets};
    reader.read(path, sets);
}

template <class Writer> void writeOne(const _ScanSet<double>& set, const std::string& path) {
    Writer writer;
    writer.write(path, set);
}

const ReaderKind kinds[] = {
    {"Bin", ".bin", writeOne<_TransBinType3Writer<double>>, readOne<_TransBinType3Reader<double>>,
     readList<_TransBinType3Reader<double>>},
    {"Lmb", ".lmb", writeOne<_TransLMBWriter<double>>, readOne<_TransLMBReader<double>>,
     readList<_TransLMBReader<double>>},
    {"Lml", ".lml", writeOne<_TransLMLWriter<double>>, readOne<_TransLMLReader<double>>,
     readList<_TransLMLReader<double>>},
};

class DamagedFile : public testing::TestWithParam<ReaderKind> {
protected:
    // Reads the bytes both ways; a failure names what was fed.
    void readDamaged(const std::vector<unsigned char>& bytes, const std::string& what) {
        file_.write(bytes);
        const std::size_t bound = allocationBound(bytes.size());
        for (const auto& read : {GetParam().read, GetParam().readIntoList}) {
            largestAllocation = 0;
            trackingAllocations = true;
            try {
                read(file_.path());
            } catch (const ERVException&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << what << ": " << e.what();
            }
            trackingAllocations = false;
            EXPECT_LE(largestAllocation.load(), bound) << what;
        }
    }

    std::vector<unsigned char> validBytes() {
        TempFile source(std::string("valid") + GetParam().extension);
        GetParam().write(*smallScan(), source.path());
        return source.bytes();
    }

    TempFile file_{std::string("damaged") + GetParam().extension};
};

TEST_P(DamagedFile, EveryTruncationEndsInResultOrError) {
    const std::vector<unsigned char> valid = validBytes();
    ASSERT_GT(valid.size(), 100u);
    for (std::size_t size = 0; size <= valid.size(); ++size)
        readDamaged({valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size)},
                    "cut to " + std::to_string(size));
}

TEST_P(DamagedFile, SingleByteCorruptionsEndInResultOrError) {
    const std::vector<unsigned char> valid = validBytes();
    std::mt19937 random(20260214);
    std::uniform_int_distribution<std::size_t> offset(0, valid.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 3000; ++i) {
        std::vector<unsigned char> bytes = valid;
        const std::size_t at = offset(random);
        // Half the corruptions put a byte that makes binary counts large or negative, or text counts large.
        static constexpr unsigned char telling[] = {0xff, 0x7f, 0x80, 0x00, '9', '-', '\n', '\t'};
        bytes[at] =
            i % 2 == 0 ? static_cast<unsigned char>(byte(random)) : telling[byte(random) % sizeof telling];
        readDamaged(bytes, "byte " + std::to_string(at) + " set to " + std::to_string(bytes[at]));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedFile, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<ReaderKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
