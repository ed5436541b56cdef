#pragma once
// The popup slider: a small borderless window with one horizontal integer
// slider that opens under a numeric field (or a button) and, while the user
// drags it, writes its position into that field (or into the button's
// caption). When the slider is released, and again when the window closes,
// the field's change handler runs once more so that the field applies its
// final value. A click anywhere outside closes the window; the same click on
// the opener does not open it again at once.
//
// The program has one slider, FormTrack, created at start-up and kept until
// exit. An opener calls OpenForEdit or OpenForButton from its button's click:
//
//   FormTrack->OpenForEdit(ETransparent, 0, 100, 0, [this] { ETransparentChange(); });
//
// The field is written with setText, so a handler connected to textChanged
// follows every position while dragging; `editChange` is that same handler,
// called for the final value on release and on close.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <functional>

class QAbstractButton;

class TFormTrack : public QWidget {
  Q_OBJECT
 public:
  // Milliseconds of a monotonic clock (the system's tick count).
  using TClock = std::function<qint64()>;

  // `owner` is the window the slider belongs to (may be null). The first
  // slider made becomes FormTrack.
  explicit TFormTrack(QWidget* owner = nullptr);
  ~TFormTrack() override;

  // ---- Openers ----
  // Opens the slider under `edit` for the range min..max, `width` pixels wide,
  // at the field's integer value (`fallback` when its text is no integer).
  // `editChange` is the field's change handler (may be empty). Does nothing,
  // and returns false, when the slider was closed less than 200 ms ago: the
  // click that closed it by taking the focus away must not open it again.
  bool OpenForEdit(QLineEdit* edit, int min, int max, int fallback, std::function<void()> editChange = {},
                   int width = 140);
  // The same for a button whose caption holds the value; `follow` receives
  // every position (times K) at once, as the grid step of the canvas does.
  bool OpenForButton(QAbstractButton* button, int min, int max, int fallback, std::function<void(int)> follow = {},
                     int width = 100);

  // ---- State ----
  QWidget* Panel1 = nullptr;
  QLabel* Label1 = nullptr;  // minimum read-out (hidden)
  QLabel* Label2 = nullptr;  // maximum read-out (hidden)
  QSlider* tbValue = nullptr;
  // The targets of the position; at most one of the edit and the button is set.
  QPointer<QLabel> LabelSender;
  QPointer<QAbstractButton> ButtonSender;
  QPointer<QLineEdit> EditSender;
  // The value written is the position times K.
  int K = 1;
  // Clock time of the last close.
  qint64 LastShow = 0;
  // 1 while the slider is open or being dragged, 0 after release or close.
  int Tag = 0;
  // The clock of the 200 ms rule; tests replace it.
  TClock Clock;

  // The least time between a close and the next opening, in milliseconds.
  static constexpr qint64 kReopenDelay = 200;
  // How far the window's left edge lies left of the opener.
  static constexpr int kLeftOffset = 50;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Steps 1 to 5 of every opener once the targets are known.
  bool Open(QWidget* anchor, int min, int max, const QString& text, int fallback, int width,
            const std::function<void()>& setTargets);
  void tbValueChange(int position);
  void tbValueMouseUp();
  // The field's final change notification.
  void NotifyEdit();

  std::function<void()> fEditChange;
  std::function<void(int)> fButtonFollow;
  bool fOpen = false;
};

// The program's popup slider while it exists, or null.
extern TFormTrack* FormTrack;
