#pragma once
// For the helper programs whose memory the tests measure, each in a process
// of its own: what the process holds, and, built with the address
// sanitizer, a quarantine small enough not to count as the work's own.
// Included by one source file of each such program.

#include <QByteArray>
#include <QFile>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is kept aside (256 MB by default) to catch its use after it
// is freed; counted in a peak, it would hide what the work itself holds. A
// small quarantine still catches most such uses.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}
#endif

namespace albumora::test {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmSize", "VmHWM": the
// most this process held, from its start; unlike getrusage's figure it does
// not count what the process that started it held).
inline long StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':'))
      return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ')[0].toLong();
  return 0;
}

}  // namespace albumora::test
