// The commands of ruvowf-cli over the same filter control, reader, writer
// and conversion loop the window uses.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses besides 0.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a Ctrl+C

// Runs one command line (`args` without the program name) and returns the
// exit status. Results go to `out`, messages and the progress bar to `err`.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
