// The demo-data builder:
//   vesharn-demo <folder>
// writes the demo data set (fixtures/DemoDataSet.h describes it) into the
// folder; the program runs there.
#include "fixtures/DemoDataSet.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
    if (error || !fixtures::DemoDataSet::Write(argv[1])) {
        std::fprintf(stderr, "vesharn-demo: cannot write the demo files in %s\n", argv[1]);
        return 1;
    }
    std::printf("Demo data written to %s\n", folder.c_str());
    return 0;
}
