#pragma once
// Records the bars while long work runs: every value the progress box's bar
// is set to, with the scale it had then, and every percentage the status
// bar's gauge paints.

#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <vector>

#include "widgets/gauge_panel.h"

namespace mwtest {

class TBarRecorder : public QObject {
 public:
  TBarRecorder(QProgressBar* box, TGaugePanel* gauge) : fGauge(gauge) {
    connect(box, &QProgressBar::valueChanged, this, [this, box](int v) {
      boxValues.push_back(v);
      boxScales.push_back(box->maximum());
    });
    gauge->installEventFilter(this);
  }

  std::vector<int> boxValues, boxScales;
  std::vector<int> gaugePainted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == fGauge && event->type() == QEvent::Paint) gaugePainted.push_back(fGauge->Position());
    return false;
  }

 private:
  TGaugePanel* fGauge;
};

}  // namespace mwtest
