#include <cstdio>

int main() {
    std::fputs("salesman-solve: not built yet\n", stderr);
    return 1;
}
