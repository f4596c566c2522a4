// Where the running program file is.
#pragma once

#include <QString>

// The absolute path of the running program file, symbolic links resolved.
QString RunningProgramPath();
