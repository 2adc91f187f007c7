// Opening the files a driver writes its trace log and call statistics to.
// They may hold names of servers, cubes and users, so they are private to
// the owner, and a name planted by someone else (a symbolic link, a FIFO, a
// device or a folder at the final name) is refused, never followed, written
// through or truncated.
#pragma once

#include <cstdio>
#include <string>

enum class ZrdsLogMode { Truncate, Append };

// The regular file at `path` opened for writing: made with mode 0600 when
// it does not exist; an existing one that the process owns is set to 0600,
// and emptied first in Truncate mode. Null when the file cannot be made, or
// when the final name is a symbolic link or anything but a regular file
// (nothing is changed then). Never blocks on a FIFO.
FILE *zrdsOpenLogFile(const std::string &path, ZrdsLogMode mode);
