// State the whole process shares between the entry sequence and the main
// window.
#pragma once

#include <QString>

// Set by the main window's first timer tick, which opens the command line's
// file once.
inline bool StartupDone = false;
// The first command-line argument; empty when there was none.
inline QString StartupArgument;
