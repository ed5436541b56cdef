#pragma once
// The program's own pictures, drawn in code so that they stay sharp at every
// size and need no image plugin: the icons of the menu, toolbar, tabs and list
// buttons, the picture of the splash and About windows, the corner masks of
// the welcome panel's thumbnails and the four canvas cursors.

#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include "core/base/bitmap32.h"

enum class TAppIcon {
  NewProject,
  OpenProject,
  SaveProject,
  SaveProjectAs,
  CloseProject,
  Exit,
  MakePreprint,
  SavePicture,
  Print,
  Settings,
  AddAddition,
  LayoutDesigner,
  FrameDesigner,
  Help,
  Updates,
  About,
  WebSite,
  RecentProjects,
  // Tabs of the wizard.
  TabProject,
  TabLayoutChoice,
  TabFraming,
  TabLayout,
  TabPrint,
  // Buttons of the person lists.
  RotateCW,
  RotateCCW,
  DeletePhoto,
  MoveUp,
  MoveDown,
  Refresh,
  // The program itself (window icon).
  Program,
};

// The icon, rendered for the usual sizes (16 to 64 pixels).
QIcon AppIcon(TAppIcon kind);

// The picture of the splash and About windows ("ABOUT"), 400 x 400.
QPixmap AboutPicture();

// The four 10 x 10 corner masks that round a thumbnail's corners: white
// outside a quarter circle, transparent inside, drawn blended over the picture.
enum class TCorner { LeftTop, RightTop, RightBottom, LeftBottom };
const TBitmap32& CornerMask(TCorner corner);

// The canvas cursors: 111 arrow, 112 move, 113 size, 114 rotate. Any other id
// gives the arrow.
QCursor TwCursor(int id);
