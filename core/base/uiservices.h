#pragma once
// The one way the core and the windows ask the user something. The main window
// installs an implementation over QMessageBox and QFileDialog; tests install
// TRecordingUiServices with scripted answers. With none installed, messages go to
// the log and questions get their default answer.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

enum class TMsgIcon { None, Information, Warning, Error, Question };

// Buttons as a bit set, answers as one of them.
enum TMsgButton : int {
  mbOK = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
};

class IUiServices {
 public:
  virtual ~IUiServices() = default;
  // Shows `text` (line breaks as "\r" or "\r\n", kept literal until shown) and
  // returns the button pressed; `defaultButton` is the answer to a closed box.
  virtual int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                         int defaultButton) = 0;
  // File dialogs; an empty result means the user cancelled.
  virtual QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) = 0;
  virtual QString GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultName) = 0;
  virtual QString GetFolderName(const QString& title, const QString& folder) = 0;
  // A save dialog that also tells which of the filter's entries (from 0) was
  // chosen; services without that knowledge report the first.
  virtual QString GetSaveFileNameFiltered(const QString& title, const QString& folder, const QString& filter,
                                          const QString& defaultName, int& filterIndex) {
    filterIndex = 0;
    return GetSaveFileName(title, folder, filter, defaultName);
  }
};

// The extension ("*.jpg" gives ".jpg") of entry `index` of a filter written
// "Name|*.a;*.b|Name|*.c"; empty for "*.*" or an index that is not there.
QString FilterExtension(const QString& filter, int index);
// A save dialog whose result, typed without an extension, gets the extension
// of the chosen filter entry. Empty when cancelled. The chosen entry's index
// goes to `chosenFilter` when given.
QString GetSaveFileNameWithExt(const QString& title, const QString& folder, const QString& filter,
                               const QString& defaultName, int* chosenFilter = nullptr);

// The services in use; never null (a silent default is installed at start).
IUiServices& Ui();
// Installs `services` (not owned); null restores the silent default.
void SetUi(IUiServices* services);

// Short forms used all over the program.
void ShowError(const QString& text, const QString& caption);
void ShowInfo(const QString& text, const QString& caption);
void ShowWarning(const QString& text, const QString& caption);

// Records every request and answers from scripted queues (first in, first out).
// An empty queue answers with the default button or an empty file name.
class TRecordingUiServices : public IUiServices {
 public:
  struct TMessage {
    QString text;
    QString caption;
    int buttons;
    TMsgIcon icon;
  };
  struct TDialog {
    QString kind;  // "open", "save" or "folder"
    QString title;
    QString folder;
    QString filter;
  };

  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                          const QString& defaultName) override;
  QString GetFolderName(const QString& title, const QString& folder) override;
  QString GetSaveFileNameFiltered(const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultName, int& filterIndex) override;

  std::vector<TMessage> messages;
  std::vector<TDialog> dialogs;
  std::deque<int> answers;
  std::deque<QString> fileNames;
  // The filter entries chosen in save dialogs (0 when the queue is empty).
  std::deque<int> filterIndexes;
};

// Installs a recorder for the lifetime of the object and restores the previous
// services afterwards.
class TScopedUiRecorder {
 public:
  TScopedUiRecorder();
  ~TScopedUiRecorder();
  TScopedUiRecorder(const TScopedUiRecorder&) = delete;
  TScopedUiRecorder& operator=(const TScopedUiRecorder&) = delete;
  TRecordingUiServices* operator->() { return &fRecorder; }
  TRecordingUiServices& operator*() { return fRecorder; }

 private:
  TRecordingUiServices fRecorder;
  IUiServices* fPrevious;
};

// For its lifetime, stands in front of the services in use: `before` runs
// ahead of every message and question (a window that would hide the box goes
// away first), then the request goes on to those services, then `after` runs.
class TScopedUiHook : public IUiServices {
 public:
  TScopedUiHook(std::function<void()> before, std::function<void()> after = {});
  ~TScopedUiHook() override;
  TScopedUiHook(const TScopedUiHook&) = delete;
  TScopedUiHook& operator=(const TScopedUiHook&) = delete;

  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                          const QString& defaultName) override;
  QString GetFolderName(const QString& title, const QString& folder) override;
  QString GetSaveFileNameFiltered(const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultName, int& filterIndex) override;

 private:
  template <typename Ask>
  auto Around(const Ask& ask) {
    if (fBefore) fBefore();
    auto answer = ask(*fInner);
    if (fAfter) fAfter();
    return answer;
  }
  std::function<void()> fBefore, fAfter;
  IUiServices* fInner;
};
