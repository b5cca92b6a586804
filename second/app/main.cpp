// second: design and rating of a shell-and-tube heat exchanger, water on both sides.

#include "common/window_program.h"
#include "exchanger_app.h"

namespace {

const common::WindowProgram kProgram{
    "second",
    "管壳式换热器可视化设计: design and rating of a shell-and-tube heat exchanger\n"
    "with water on both sides, with a schematic of the tube sheet.",
    "second-calc",
    "scase",
};

}  // namespace

int main(int argc, char** argv)
{
    return common::runWindowProgram(argc, argv, kProgram, [](const QString& casePath) {
        second::app::ExchangerApp app;
        return app.run(casePath);
    });
}
