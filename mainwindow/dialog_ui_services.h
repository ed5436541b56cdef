#pragma once
// The message boxes and file dialogs of the running program, owned by the main
// window: QMessageBox and QFileDialog behind the IUiServices interface that the
// core and the windows ask through. Tests install a recorder instead.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/base/textcodec.h"
#include "core/base/uiservices.h"

class QMessageBox;

// The message box MessageBox shows, built but not shown: the text as plain
// text (line breaks as DisplayText makes them), Russian button captions, the
// default button. Shown, it keeps within its screen with its buttons in
// sight (a text too tall for the screen scrolls), and Ctrl+C copies the whole
// message.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                                            int defaultButton, QWidget* owner = nullptr);

class TDialogUiServices : public IUiServices {
 public:
  explicit TDialogUiServices(QWidget* owner) : fOwner(owner) {}

  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                          const QString& defaultName) override;
  QString GetFolderName(const QString& title, const QString& folder) override;
  QString GetSaveFileNameFiltered(const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultName, int& filterIndex) override;

 private:
  QPointer<QWidget> fOwner;
};


// A filter written as "Name|*.a;*.b|Other|*.*" in Qt's form
// ("Name (*.a *.b);;Other (*.*)"); a filter without "|" is returned as it is.
QString QtFileFilter(const QString& filter);
