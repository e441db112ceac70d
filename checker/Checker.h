#pragma once

// kest4-check, the command that checks a question set as the drill reads it.

#include "Inspection.h"
#include "Report.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kest4 {

// How the report reads a file (see InspectOptions).
using CheckerOptions = InspectOptions;

// The whole command: `arguments` are those after the program's own name.
int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options = {});

} // namespace kest4
