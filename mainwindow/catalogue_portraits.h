#pragma once
// The sample portraits over which the catalogue shows each frame (a pupil and a
// teacher), drawn in code: a friendly head-and-shoulders figure with no real
// person behind it, sized like a vignette (4 wide by 5 high). Variants change
// hair and clothes so that a preview with many sample people does not look
// like one person copied.

#include "core/base/bitmap32.h"

enum class TSampleRole { Pupil, Teacher };

// An opaque portrait of width x height pixels (160 x 200 by default, the size
// of the catalogue's previews). `variant` picks hair and clothes colours; any
// value is accepted (it wraps around).
TBitmap32 SamplePortrait(TSampleRole role, int variant = 0, int width = 160, int height = 200);
