// The TSPLIB reader on any bytes: a table that fits its size, or TsplibError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Tsplib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const salesman::TsplibInstance instance = salesman::ParseTsplib(text);
        const int n = instance.legs.Size();
        if (n < 1 || n > 1000 || instance.names.size() != static_cast<std::size_t>(n)) {
            std::abort();
        }
        for (int i = 1; i <= n; ++i) {
            if (instance.legs.At(i, i) != 0) std::abort();
        }
    } catch (const salesman::TsplibError&) {
    }
    return 0;
}
