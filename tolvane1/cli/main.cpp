// tolvane1-calc: the pipe insulation calculations from the command line.
#include "batch.h"
#include "common/batch.h"

int main(int argc, char** argv) { return common::batch::runProcess("tolvane1-calc", argc, argv, tolvane1::cli::run); }
