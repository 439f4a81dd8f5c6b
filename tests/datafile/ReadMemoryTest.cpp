// The memory a read takes is in proportion to what the table holds, also for one long line.
// Every allocation of this test program is counted, so the peak is exact, not timed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "DistanceTable.h"
#include "TaskFile.h"
#include "TaskFileFixture.h"

namespace {

std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void Count(long long bytes) {
    const long long live = gLiveBytes += bytes;
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc, misc-new-delete-overloads)
// Every form that the other forms' memory may reach is replaced, so that each block is
// counted and freed by the same pair (the sanitizers check that).
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) Count(static_cast<long long>(::malloc_usable_size(p)));
    return p;
}
void* operator new(std::size_t size) {
    void* p = operator new(size, std::nothrow);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    Count(-static_cast<long long>(::malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
    operator delete(p);
}
void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept {
    operator delete(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept {
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t& /*tag*/) noexcept {
    operator delete(p);
}
// NOLINTEND(cppcoreguidelines-no-malloc, misc-new-delete-overloads)

namespace salesman {
namespace {

class ReadMemoryTest : public testing_support::TaskFileFixture {};

TEST_F(ReadMemoryTest, ALongLineTakesAboutItsOwnSize) {
    // One town whose name is 8 MB of Cyrillic letters: 16 MB as UTF-8 in the table.
    constexpr std::size_t kLetters = std::size_t{8} << 20;
    const auto path = PathOf("long.dzk");
    {
        std::string bytes = "1\r\n";
        bytes.append(kLetters, '\xC3');  // "Г"
        bytes += "\r\n\r\n\r\n0\r\n";
        WriteBytes(path, bytes);
    }
    DistanceTable table;
    std::int32_t count = 0;
    const long long before = gLiveBytes.load();
    gPeakBytes = before;
    ReadTaskFile(path, count, table);
    const long long peak = gPeakBytes.load() - before;
    const long long held = gLiveBytes.load() - before;

    ASSERT_EQ(count, 1);
    EXPECT_EQ(table.Cell(0, 0).size(), 2 * kLetters);
    // What the table holds, plus the read buffer and small change.
    EXPECT_GE(held, static_cast<long long>(2 * kLetters));
    EXPECT_LE(peak, held + (3LL << 20)) << "peak " << peak << ", held " << held;
}

}  // namespace
}  // namespace salesman
