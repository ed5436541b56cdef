#include "update/auto_update.h"

bool AutoUpdateEnabled = false;
double AutoUpdatePeriod = 1.0;

// The updater comes later; until then every entry point is a no-op.
void InitAutoUpdate() {}

void FinalizeAutoUpdate() {}

void StartAutoUpdate(bool, QWidget*, bool) {}
