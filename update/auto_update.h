#pragma once
// The updater's entry points as the rest of the program calls them. The
// updater itself (version check, download, installer) is not built yet: these
// calls do nothing so far, and the two settings below live only in memory
// until the updater reads and writes its own settings file.

class QWidget;

// Automatic checking at start-up (off by default) and the least number of
// days between two checks (the settings dialog offers 0, 1, 7 and 30).
extern bool AutoUpdateEnabled;
extern double AutoUpdatePeriod;

// Program start, after the data folders are known. Does nothing yet.
void InitAutoUpdate();
// Program end. Does nothing yet.
void FinalizeAutoUpdate();
// The one call of the main window, at the end of its start-up and from the
// menu command "Проверка обновлений". Does nothing yet; in particular it never
// starts an installer, so the program never ends through it.
void StartAutoUpdate(bool runPendingInstaller, QWidget* owner, bool forced);
