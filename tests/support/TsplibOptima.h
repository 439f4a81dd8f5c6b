#pragma once

// The lists of published optima beside the TSPLIB instances, which the tests and the benchmarks
// check the search against.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace salesman::test_support {

struct ListedInstance {
    std::string name;
    std::string kind;  // sym or asym
    int n = 0;
    long long optimum = 0;
};

// The rows of one list (name, kind, towns, distance rule, optimum, ...) after its header line;
// none when the file cannot be read.
inline std::vector<ListedInstance> ReadOptimaList(const std::string& path) {
    std::vector<ListedInstance> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) fields.push_back(field);
        if (fields.size() < 5) continue;
        rows.push_back({fields[0], fields[1], std::stoi(fields[2]), std::stoll(fields[4])});
    }
    return rows;
}

}  // namespace salesman::test_support
