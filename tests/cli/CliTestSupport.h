#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "SolveCommand.h"

namespace salesman::test_support {

// The published TSPLIB instances: $TSPLIB_DIR, else the folder beside the project.
inline std::string TsplibDir() {
    if (const char* dir = std::getenv("TSPLIB_DIR")) return dir;
    return SALESMAN_TSPLIB_DIR;
}

// What one run of the command-line solver gave.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline Outcome Solve(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = SolveCommand(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace salesman::test_support
