// zqk4m510: the administration program.
#include <cstdio>
int main(int, char**) {
    std::fprintf(stderr, "zqk4m510: the administration program is not built yet\n");
    return 1;
}
