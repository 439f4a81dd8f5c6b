/*
 * Prints the version if --version is the sole argument; otherwise SolveCommand gets the arguments
 * and supplies the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "SolveCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "salesman-solve " << SALESMAN_VERSION << '\n';
        return 0;
    }
    return salesman::SolveCommand(args, std::cout, std::cerr);
}
