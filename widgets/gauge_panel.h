#pragma once
// The progress gauge of the status bar: a 200-pixel panel that fills two
// pixels per percent with the highlight colour and shows the percentage;
// at 0 it shows nothing.

#include <QWidget>

class QPainter;

class TGaugePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TGaugePanel(QWidget* parent = nullptr);

  int Position() const { return fPosition; }
  // 0..100 (clamped); repaints at once so the gauge moves during long work.
  void SetPosition(int percent);

  QSize sizeHint() const override;
  // Draws the gauge into `r`.
  void StatusBarDrawPanel(QPainter& p, const QRect& r);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int fPosition = 0;
};
