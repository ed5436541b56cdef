#pragma once
// What the tabs of the main window share: the catalogue and the frame cache,
// the face library's state, the person trees, the guards that silence change
// handlers while the program fills controls, the indexes several tabs read,
// and a narrow door back to the window (commands, modal windows, status,
// refresh). The window owns one context and hands it to every tab by
// reference; a tab reaches another tab only through its public methods.

#include <QString>
#include <array>
#include <functional>

#include "core/base/bitmap32.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/person_trees.h"
#include "widgets/image_list.h"

class QDialog;
class QWidget;
class TProjectTab;
class TLayoutChoiceTab;
class TFramingTab;
class TLayoutTab;
class TPrintTab;

// The tabs of the wizard, by index.
enum TWizardTab : int {
  tabProject = 0,       // "Проект"
  tabLayoutChoice = 1,  // "Выбор макета"
  tabFraming = 2,       // "Рамки и Подписи"
  tabLayout = 3,        // "Верстка"
  tabPrint = 4,         // "Печать/Сохранение "
};

// What a tab may ask of the window around it.
class IMainShell {
 public:
  virtual ~IMainShell() = default;
  // Runs a command so that no exception leaves it (shown as "Ошибка").
  virtual void RunCommand(const std::function<void()>& command) = 0;
  // Runs a window of the program modally (tests answer for the user).
  virtual int RunModal(QDialog* dialog) = 0;
  // Refreshes the project labels and the active tab from the project.
  virtual void RefreshPrjInfo() = 0;
  virtual void ShowStatus(const QString& text) = 0;
  virtual void DrawGauge(int value) = 0;
  virtual int ActiveTab() const = 0;
  // The main window, as the owner of dialogs and menus.
  virtual QWidget* Window() = 0;
};

struct TMainContext {
  explicit TMainContext(IMainShell& shell) : Shell(shell), Trees(*this) {}
  TMainContext(const TMainContext&) = delete;
  TMainContext& operator=(const TMainContext&) = delete;

  IMainShell& Shell;

  // The frame and template catalogue and the cache of whole frames.
  TFrameCatalogue Catalogue;
  TFrameCache FrameCache{&Catalogue};
  TImageList ilFrameIcons;
  TImageList ilMaketIcons;
  // The sample framed people of the layout preview: teacher, pupil, one-for-all.
  std::array<TBitmap32, 3> bmpLFramedPeople;

  // Head detection is on only when the face library started.
  bool LuxandInit = false;

  // Guards of the change handlers (see TFlagGuard).
  bool ControlsUpdating = false;    // project-tab font controls, frame-size edits
  bool LayoutTabUpdating = false;   // layout-choice tab
  bool FramingViewLoading = false;  // framing view and its panels
  bool PanelFilling = false;        // properties panels of the layout tab

  // State read by more than one tab.
  bool AutoPlacePending = false;   // another arrangement chosen, or photos deleted or exchanged
  bool PhotoLayerDeleted = false;  // a photo layer was deleted on the canvas
  bool EditViewReady = false;      // the canvas holds the current page
  int PrevFrameIndex0 = -1;
  int PrevFrameIndex1 = -1;
  int CurPhotoIndex = -1;  // the person shown on the framing tab

  // The two person trees and their icon lists.
  TPersonTrees Trees;

  // The tabs, set once the window has built them.
  TProjectTab* Project = nullptr;
  TLayoutChoiceTab* LayoutChoice = nullptr;
  TFramingTab* Framing = nullptr;
  TLayoutTab* Layout = nullptr;
  TPrintTab* Print = nullptr;
};
