// second-calc: the exchanger calculation from the command line.
#include "batch.h"
#include "common/batch.h"

int main(int argc, char** argv)
{
    return common::batch::runProcess("second-calc", argc, argv, [](const auto& args, auto& in, auto& out, auto& err) {
        return second::cli::run(args, in, out, err);
    });
}
