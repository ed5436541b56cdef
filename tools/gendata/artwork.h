#pragma once
// The artwork of the shipped frames and templates, drawn by code.

#include <QString>
#include <vector>

#include "core/frames/albo_frame.h"

namespace gendata {

struct TFrameDesign {
  QString fileName;  // bare name, e.g. "default.alf"
  TAlboFrame frame;
};

// The shipped frames, 720 x 900 pixels each (4:5, the proportion of the
// template frame sizes), with masks, caption rectangles and face placement.
std::vector<TFrameDesign> MakeDefaultFrames();

// Page backgrounds.
enum class TBackground { SkyWaves, WarmArcs, Sunburst, Starry };
TBitmap32 MakeBackground(TBackground kind, int width, int height);

// A drawn stand-in for a portrait (head and shoulders), for template thumbnails.
TBitmap32 MakeSilhouette(int width, int height, bool teacher, int variant);

}  // namespace gendata
