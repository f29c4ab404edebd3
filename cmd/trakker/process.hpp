#pragma once

#include <string>
#include <vector>

namespace trakker {

// The command-line words after the program name, as UTF-8, with standard input
// and output set up to carry bytes unchanged.
std::vector<std::string> startProcess(int argc, char** argv);

}  // namespace trakker
