#pragma once
// The tool windows and panel helpers the editor window gains beyond its own
// column: the histogram window (menu "Окна" → "Гистограмма"), the brush pop-up
// on a right click with a brush, the colour chooser behind the two colour
// swatches, and the value panels beside the brush gauges.

#include <QObject>

class TFormEditor;
class TFormEditor_Histogram;
class TFormBrushes;
class TfrmCreateColor;
struct TLayerMouseEvent;

class TEditorToolWindows : public QObject {
  Q_OBJECT
 public:
  explicit TEditorToolWindows(TFormEditor& editor);

  TFormEditor_Histogram* HistogramWindow() const { return fHistogram; }
  TFormBrushes* BrushPopup() const { return fPopup; }

  // The first show of the editor: the histogram window as the settings want it.
  void FirstShow();
  // Flips the histogram window (the menu item).
  void miHistogramClick();
  // Opens the colour chooser for the brush swatch (or the background swatch).
  void ChooseColour(bool brushSwatch);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void MouseDown(const TLayerMouseEvent& e);

  TFormEditor& fEd;
  TFormEditor_Histogram* fHistogram;
  TFormBrushes* fPopup;
};
