// zqk4m520: the translator; runs one command file and ends.
#include <cstdio>
int main(int, char**) {
    std::fprintf(stderr, "zqk4m520: the translator is not built yet\n");
    return 1;
}
