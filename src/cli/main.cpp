#include <iostream>
#include <string>
#include <vector>

#include "SolveCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return salesman::SolveCommand(args, std::cout, std::cerr);
}
