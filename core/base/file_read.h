#pragma once
// Reading an open file piece by piece with pread. Files are never mapped: a
// file cut short or failing underneath a mapping kills the program with
// SIGBUS, while a read only comes back short or with an error.

#include <cstdint>

// Reads `count` bytes at `pos` of the open file `fd` into `dst`, going on
// after interrupted and partial reads. Returns how many bytes were read:
// fewer than `count` when the file ends first, -1 (errno set) when a read
// fails.
int64_t ReadFileAt(int fd, void* dst, int64_t count, int64_t pos);
