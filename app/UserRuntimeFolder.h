// The folder where the running instance keeps its lock file and its socket.
//
// It must be private to the user: anyone who can write into it could take
// the lock, answer for the program or read the paths it is sent. The
// user's runtime folder ($XDG_RUNTIME_DIR) is used when it is a real folder
// owned by the user that nobody else may enter; otherwise a folder of our
// own in the temporary folder ($TMPDIR, or /tmp), created with mode 0700.
// A folder found there is used only when it is a real folder (not a link),
// owned by the user, with no access for anybody else; anything else makes
// the folder unusable rather than followed or changed.
#pragma once

#include <string>

// The folder's path; empty when no private folder can be had.
std::string UserRuntimeFolder();

// A path in that folder: the folder, "/" and `fileName`; empty when the
// folder cannot be had.
std::string UserRuntimePath(const std::string& fileName);
