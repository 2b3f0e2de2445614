// Free space for files the program is about to write, so that a long export
// can be refused before it starts instead of failing half-way.
// Held by tests/image/disk_space_test.cpp.
#pragma once

#include <string>

// Bytes an unprivileged writer can still put into the file system holding
// `directory` (statvfs f_bavail × f_frsize), or -1 when it cannot be told.
long long AvailableDiskBytes(const std::string& directory);

// Size of the regular file at `path`, 0 when there is none: replacing it
// frees that much once the new file is in place.
long long ExistingFileBytes(const std::string& path);
