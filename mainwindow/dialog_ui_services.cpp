#include "mainwindow/dialog_ui_services.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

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

int TDialogUiServices::MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                                  int defaultButton) {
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
  QMessageBox box(qi, caption, DisplayText(text), qb, fOwner);
  // Russian captions whatever the system's language.
  const std::pair<QMessageBox::StandardButton, const char16_t*> captions[] = {
      {QMessageBox::Ok, u"ОК"}, {QMessageBox::Yes, u"Да"}, {QMessageBox::No, u"Нет"}, {QMessageBox::Cancel, u"Отмена"}};
  for (const auto& [button, text] : captions)
    if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf16(text));
  const QMessageBox::StandardButton def = defaultButton == mbYes      ? QMessageBox::Yes
                                          : defaultButton == mbNo     ? QMessageBox::No
                                          : defaultButton == mbCancel ? QMessageBox::Cancel
                                                                      : QMessageBox::Ok;
  if (qb & def) box.setDefaultButton(def);
  switch (box.exec()) {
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
