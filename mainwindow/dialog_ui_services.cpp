#include "mainwindow/dialog_ui_services.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

QString QtFileFilter(const QString& filter) {
  if (!filter.contains(u'|')) return filter;
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& m : masks) m = m.trimmed();
    out << parts[i].trimmed() + QStringLiteral(" (") + masks.join(u' ') + u')';
  }
  return out.join(QStringLiteral(";;"));
}

namespace {
// Qt keeps a message box whose text wraps at about half the screen's width
// and lets it grow downwards, so long text pushes the buttons below the
// screen. Such a box is widened, as far as the screen allows, until it fits;
// text still too tall for the screen (a long list, one endless line) scrolls
// in a box as tall as the screen, its buttons in sight.
class TFittingMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  // A fitted box prefers the size it was given.
  QSize sizeHint() const override { return fFitted.isValid() ? fFitted : QMessageBox::sizeHint(); }

 protected:
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);  // sizes the box and places it
    if (FitScreen()) adjustPosition(parentWidget());
  }

  bool event(QEvent* e) override {
    // Qt sizes the box again on each change of its layout, as tall as its
    // text; a fitted box keeps its size.
    if (e->type() == QEvent::LayoutRequest && fFitted.isValid()) return QDialog::event(e);
    return QMessageBox::event(e);
  }

  // Ctrl+C copies the whole message as it is, unless part of its text is
  // selected: the box's title, text and buttons between rules.
  void keyPressEvent(QKeyEvent* e) override {
    const QLabel* label = Label();
    if (e->matches(QKeySequence::Copy) && label && !label->hasSelectedText()) {
      const QString rule = QStringLiteral("---------------------------\n");
      QString copied = rule + windowTitle() + u'\n' + rule + label->text() + u'\n' + rule;
      for (const QAbstractButton* b : buttons()) copied += b->text() + QStringLiteral("   ");
      QGuiApplication::clipboard()->setText(copied + u'\n' + rule);
      return;
    }
    QMessageBox::keyPressEvent(e);
  }

  // The field of a scrolling text copies what is selected in it, else the
  // box copies the whole message.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == fField && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy) &&
        !fField->textCursor().hasSelection()) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    return QMessageBox::eventFilter(o, e);
  }

 private:
  QLabel* Label() const { return findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

  bool FitScreen() {
    QScreen* s = screen();
    QLayout* l = layout();
    if (!s || !l) return false;
    const QRect room = s->availableGeometry();
    // The window's frame, or a title bar's height while it is not known yet.
    const QSize frame = frameGeometry().size() - size();
    const int frameHeight = frame.height() > 0 ? frame.height() : style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int maxHeight = room.height() - frameHeight;
    const int maxWidth = room.width() - std::max(0, frame.width());
    if (width() <= maxWidth && height() <= maxHeight) return false;
    int w = std::min(width(), maxWidth);
    int h = height();
    // Wrapped text is lower in a wider box. The layout cannot say how low
    // for a word wider than the screen, which Qt breaks anywhere.
    if (l->hasHeightForWidth() && l->totalMinimumSize().width() <= maxWidth) {
      h = l->totalHeightForWidth(w);
      while (h > maxHeight && w < maxWidth) {
        w = std::min(maxWidth, w + 40);
        h = l->totalHeightForWidth(w);
      }
    }
    if (h > maxHeight) {
      w = std::min(maxWidth, w + ScrollText());
      h = maxHeight;
    }
    fFitted = QSize(w, h);
    setFixedSize(fFitted);
    return true;
  }

  // Shows the text in a read-only field that scrolls, where the label stood;
  // the label, hidden, keeps the text for the box. Answers how much wider
  // the box would have to be for the field to hold the text's longest line
  // beside its scroll bar (0 when the box is not laid out as Qt lays out its
  // message boxes, and stays as it is).
  int ScrollText() {
    QLabel* label = Label();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!label || !grid) return 0;
    auto* field = fField = new QPlainTextEdit(this);
    field->installEventFilter(this);
    field->setReadOnly(true);
    field->setFrameShape(QFrame::NoFrame);
    field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On the box's own background, as the label was.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    field->setPlainText(label->text());
    const QFontMetrics metrics(field->font());
    int longest = 0;
    for (const QString& line : label->text().split(u'\n')) longest = std::max(longest, metrics.horizontalAdvance(line));
    // The document's margins, the scroll bar, and a pixel for the cursor.
    const int needed = longest + 2 * int(std::ceil(field->document()->documentMargin())) +
                       field->verticalScrollBar()->sizeHint().width() + 1;
    const int wider = std::max(0, needed - label->width());
    delete grid->replaceWidget(label, field);
    label->hide();
    field->show();
    return wider;
  }

  QSize fFitted;
  QPlainTextEdit* fField = nullptr;  // the scrolling text, when there is one
};
}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                                            int defaultButton, QWidget* owner) {
  QMessageBox::StandardButtons qb;
  if (buttons & mbOK) qb |= QMessageBox::Ok;
  if (buttons & mbYes) qb |= QMessageBox::Yes;
  if (buttons & mbNo) qb |= QMessageBox::No;
  if (buttons & mbCancel) qb |= QMessageBox::Cancel;
  if (!qb) qb = QMessageBox::Ok;
  const QMessageBox::Icon qi = icon == TMsgIcon::Error         ? QMessageBox::Critical
                               : icon == TMsgIcon::Warning     ? QMessageBox::Warning
                               : icon == TMsgIcon::Information ? QMessageBox::Information
                               : icon == TMsgIcon::Question    ? QMessageBox::Question
                                                               : QMessageBox::NoIcon;
  std::unique_ptr<QMessageBox> box = std::make_unique<TFittingMessageBox>(qi, caption, QString(), qb, owner);
  // Messages carry names, addresses and notes from outside: they are shown as
  // they are, never read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(DisplayText(text));
  // Russian captions whatever the system's language.
  const std::pair<QMessageBox::StandardButton, const char16_t*> captions[] = {
      {QMessageBox::Ok, u"ОК"}, {QMessageBox::Yes, u"Да"}, {QMessageBox::No, u"Нет"}, {QMessageBox::Cancel, u"Отмена"}};
  for (const auto& [button, label] : captions)
    if (QAbstractButton* b = box->button(button)) b->setText(QString::fromUtf16(label));
  const QMessageBox::StandardButton def = defaultButton == mbYes      ? QMessageBox::Yes
                                          : defaultButton == mbNo     ? QMessageBox::No
                                          : defaultButton == mbCancel ? QMessageBox::Cancel
                                                                      : QMessageBox::Ok;
  if (qb & def) box->setDefaultButton(def);
  return box;
}

int TDialogUiServices::MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                                  int defaultButton) {
  const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, caption, buttons, icon, defaultButton, fOwner);
  switch (box->exec()) {
    case QMessageBox::Ok: return mbOK;
    case QMessageBox::Yes: return mbYes;
    case QMessageBox::No: return mbNo;
    case QMessageBox::Cancel: return mbCancel;
    default: return (buttons & mbCancel) ? mbCancel : defaultButton;  // closed by Escape or the frame
  }
}

QString TDialogUiServices::GetOpenFileName(const QString& title, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(fOwner, title, folder, QtFileFilter(filter));
}

QString TDialogUiServices::GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                                           const QString& defaultName) {
  // The program asks its own replace questions.
  const QString start = defaultName.isEmpty() ? folder : folder + u'/' + defaultName;
  return QFileDialog::getSaveFileName(fOwner, title, start, QtFileFilter(filter), nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString TDialogUiServices::GetSaveFileNameFiltered(const QString& title, const QString& folder,
                                                  const QString& filter, const QString& defaultName,
                                                  int& filterIndex) {
  const QString start = defaultName.isEmpty() ? folder : folder + u'/' + defaultName;
  const QString qtFilter = QtFileFilter(filter);
  QString chosen;
  const QString name = QFileDialog::getSaveFileName(fOwner, title, start, qtFilter, &chosen,
                                                    QFileDialog::DontConfirmOverwrite);
  filterIndex = std::max<int>(0, qtFilter.split(QStringLiteral(";;")).indexOf(chosen));
  return name;
}

QString TDialogUiServices::GetFolderName(const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(fOwner, title, folder);
}
