/*
 * Installs SIG_IGN as the SIGXFSZ disposition through sigaction, discarding the previous one.
 */
#include "app/process_start.h"

#include <csignal>

void IgnoreFileSizeSignal() {
  // The empty braces zero every field, so sa_flags stays 0.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}
