#pragma once
// What the program and its converter set for their process before anything
// else runs.

// A file-size limit (ulimit -f) would end the process with SIGXFSZ at the
// first write past it, in the middle of a save or a print, taking the unsaved
// work with it. Ignored, that write fails with EFBIG instead, and the save
// says so ("Файл слишком велик") as any failed save says its reason; the old
// file stays as it was. Programs we start inherit the ignored signal across
// exec: they, too, see a failed write instead of being ended.
void IgnoreFileSizeSignal();
