#pragma once
// The layered export: the page taken apart into the layers an image editor
// shows, each at the print resolution and at its place on the page, written
// to the layer file that the converter program turns into a layered PSD
// (core/psd/layered_temp.h). Bottom to top: the background, the graphic
// layers, the text layers, then each person (its vignette with the caption
// drawn in, or the vignette and the caption as two layers of one size and
// place).
//
// The layers come from the same page routines as the print image, so a
// layer shows exactly what the print shows of that item. Nothing of the
// project changes: the resolution is the export's own, text effects are left
// out of the drawing (the styles keep them), and the change flag is put back
// by a scope guard, also when the export fails.

#include <QString>
#include <functional>
#include <vector>

#include "core/page/page_person.h"
#include "core/page/page_render.h"

class TalbProject;

struct TLayeredExportOptions {
  int Dpi = 300;
  // The resampler code (settings resamplerPrint) every picture is drawn with.
  int Resampler = 1;
  int CaptionQuality = 3;
  // The visible flag of every layer but the background (always visible).
  bool LayersVisible = true;
  // A person's caption on a layer of its own, right above its vignette.
  bool SignAsLayer = false;
  // Captions and text layers without shadow and glow.
  bool EffectsOff = false;
  // Persons on all cores, a few at a time (false: one after another).
  bool Parallel = true;
};

// What one export wrote.
struct TLayeredExportResult {
  int Announced = 0;  // the layer count in the file's header
  int Written = 0;    // records written
};

// Writes the layer file `tempPath` for the page of `project`. `progress`, when
// given, hears (layers done, layers announced) after every layer, whether it
// was written or left out. A layer that cannot be made (a person without
// frame or frame size, a picture that cannot be decoded) writes no record and
// is listed in `failures`, in layer order; the export goes on. False, with the
// reason first in `failures` (before the layers left out until then) and no
// file left at `tempPath`, when the file itself could not be made (page too
// large, disk full, folder not writable).
bool WriteLayeredExport(TalbProject& project, IPageFrameSource& frames, const TLayeredExportOptions& options,
                        const QString& tempPath, std::vector<TPageFailure>& failures,
                        TLayeredExportResult* result = nullptr,
                        const std::function<void(int done, int total)>& progress = {});

// The message for a layer file that could not be written.
inline const QString MsgLayerFileNotWritten = QStringLiteral("Невозможно записать файл слоёв \"%1\".");
