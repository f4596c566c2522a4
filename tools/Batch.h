// Many files with one command line: each file is converted (or scanned) in
// a process of its own, at most JobCount at once. A process per file,
// because the filter's settings are process-wide, and so that one file's
// failure, stop or crash touches no other and a killed worker leaves no
// output behind (outputs have no name until they are complete). Workers
// die with the batch: nothing of a killed batch runs on or adds an output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct CliOptions;

// Runs the batch `options` describes and returns the exit status: 1 when
// any file failed, else 130 when any was stopped (or never started because
// of a stop), else 0. Each file's messages go to `err` with its name, its
// results to `out` after its name (names printable, see PrintableName.h);
// the last line on `err` counts the files.
// A progress line is drawn on stderr when it is a terminal.
int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err);

// The file each input of a convert batch writes: DIR/NAME.wav, NAME being
// the input's file name without its extension. Raises CliFailure, naming
// both, when two inputs would write the same file.
std::vector<std::string> BatchOutputs(const CliOptions& options);
