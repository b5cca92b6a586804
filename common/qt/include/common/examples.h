#pragma once
// The everyday cases shipped with the programs as case files: installed beside
// the programs' data, and in the source tree for a build that is not installed.

#include <QString>

namespace common {

// The folder of the example cases: <prefix>/share/process-heat-calculators/examples
// next to the installed program, else the source tree's examples/; empty when
// neither exists.
QString examplesFolder();

}  // namespace common
