// second-calc: the exchanger calculation from the command line.
#include "batch.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return second::batch::run(args, std::cout, std::cerr);
}
