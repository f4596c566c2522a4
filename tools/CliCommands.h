// The commands of ruvowf-cli over the same filter control, reader, writer
// and conversion loop the window uses.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CommandProgress;
class SourceReaders;
struct CliOptions;

// Exit statuses besides 0.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a Ctrl+C

// Called once the source is open, before the command reads it; tests use it
// to change the file under a command that is under way.
using SourceOpenedHook = std::function<void(SourceReaders&)>;

// Runs one command line (`args` without the program name) and returns the
// exit status. Results go to `out`, messages and the progress bar to `err`.
// A conversion problem while the source is read (the stage's message is
// printed once) fails the command and leaves no output.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const SourceOpenedHook& opened = {});

// One file's convert or level command (`options` names one input), with
// its progress shown through `progress`; the batch runs each file so.
int RunFileCommand(const CliOptions& options, std::ostream& out, std::ostream& err, CommandProgress& progress,
                   const SourceOpenedHook& opened = {});
