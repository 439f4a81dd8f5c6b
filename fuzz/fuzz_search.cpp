// Differential: the fast exact search, by every method, against the enumeration on small
// tables built from the bytes. Both must give the same round trip (the first shortest one in
// enumeration order) or both none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ExhaustiveSearch.h"
#include "FastSearch.h"

namespace {

// Reads the bytes in order; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

std::int32_t Length(Bytes& in) {
    const std::uint8_t kind = in.Next();
    switch (kind % 8) {
        case 0:
            return salesman::LegMatrix::kNoRoad;
        case 1: {  // any 32-bit value: extremes, negatives
            std::uint32_t bits = 0;
            for (int k = 0; k < 4; ++k) bits = (bits << 8) | in.Next();
            return static_cast<std::int32_t>(bits);
        }
        case 2:
            return 2147483647 - in.Next();
        default:  // small lengths, with many ties
            return in.Next() % 16;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const std::uint8_t head = in.Next();
    const int n = head % 9;  // 0 to 8 towns
    const bool symmetric = (head & 0x80U) != 0;
    salesman::LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = symmetric ? a : 1; b <= n; ++b) {
            const std::int32_t length = Length(in);
            legs.Set(a, b, length);
            if (symmetric) legs.Set(b, a, length);
        }
    }
    const salesman::RoundTrip expected = salesman::ExhaustiveSearch(legs);
    for (const salesman::SearchMethod method :
         {salesman::SearchMethod::kAuto, salesman::SearchMethod::kHeldKarp,
          salesman::SearchMethod::kBranchAndBound, salesman::SearchMethod::kTwinTowns,
          salesman::SearchMethod::kBranchAndCut}) {
        salesman::SearchControl control;
        control.method = method;
        const salesman::RoundTrip actual = salesman::FindShortestRoundTrip(legs, control);
        if (!(actual == expected)) {
            std::fprintf(stderr, "method %d: found %d total %lld, expected found %d total %lld\n",
                         static_cast<int>(method), actual.found ? 1 : 0,
                         static_cast<long long>(actual.total), expected.found ? 1 : 0,
                         static_cast<long long>(expected.total));
            std::abort();
        }
    }
    return 0;
}
