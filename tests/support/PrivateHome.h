// Points HOME and the XDG folders of the test process at a folder of its
// own, before Qt first looks at them, so no test can reach the user's own
// settings, desktop entries, runtime folder or installed programs.
#pragma once

#include <QString>

// Sets HOME to `root` and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR to folders below it; the runtime
// folder is created with mode 0700.
void UsePrivateHome(const QString& root);
