#include "core/base/file_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

int64_t ReadFileAt(int fd, void* dst, int64_t count, int64_t pos) {
  char* out = static_cast<char*>(dst);
  int64_t done = 0;
  while (done < count) {
    // No single read asks for more than a gigabyte.
    const ssize_t got =
        ::pread(fd, out + done, static_cast<size_t>(std::min<int64_t>(count - done, int64_t(1) << 30)), pos + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}
