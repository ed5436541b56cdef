#pragma once
// The editor's histogram window: the histogram of the picture being edited for
// its luminance or one colour channel, with a read-out of the level and count
// under the mouse and an option that cuts tall peaks so the rest stays readable.
// A stay-on-top tool window of the editor; its close box only hides it.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <functional>

#include "core/filters/filters.h"

class THistogramDrawing;

class TFormEditor_Histogram : public QWidget {
  Q_OBJECT
 public:
  explicit TFormEditor_Histogram(QWidget* parent = nullptr);
  ~TFormEditor_Histogram() override;

  // Recounts the picture's channel and redraws.
  void UpdateHistogram();
  void DrawHistogram();
  // The peak-cut scale from the counts held now.
  void CalcScale();

  // The picture (not owned); set by the editor to its canvas bitmap.
  const TBitmap32* aBitmap = nullptr;
  // 0 luminance, 1 red, 2 green, 3 blue.
  uint8_t HistChanell = 0;
  THistogram aHistogram{};
  double ScaleHist = 1;
  int mX = -1, mY = -1;
  bool FirstShow = true;

  // Called when the close box hid the window (the editor unchecks its menu
  // item), and when the focus should go back to the editor's canvas.
  std::function<void()> OnHiddenByUser;
  std::function<void()> OnFocusCanvas;

  QComboBox* cbChanell;
  QCheckBox* cbxCutPeaks;
  THistogramDrawing* Img32Histogram;
  QLabel* lblPixelsValue;
  QLabel* lblLevelValue;
  QLabel* lblCountValue;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class THistogramDrawing;
  void Img32HistogramMouseMove(int x, int y);
  void Img32HistogramMouseLeave();
};

// The drawing: the bars (as last drawn) and the cursor line.
class THistogramDrawing : public QWidget {
  Q_OBJECT
 public:
  THistogramDrawing(TFormEditor_Histogram* owner, QWidget* parent);
  QImage Bars;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  TFormEditor_Histogram* fOwner;
};
