/*
 * Sends every message box and file dialog through one replaceable IUiServices pointer. A silent
 * default logs messages and answers with the default button or an empty name. A recorder answers
 * from scripted queues, and a hook runs callbacks around whatever services it replaced. The scoped
 * recorder and the hook install themselves when constructed and put back the pointer they found
 * when destroyed, so they must end in reverse order of creation. GetSaveFileNameWithExt adds the
 * chosen filter's extension to a name typed without one.
 */
#include "core/base/uiservices.h"

#include <QDebug>
#include <QFileInfo>

namespace {
class TSilentUiServices : public IUiServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int, TMsgIcon, int defaultButton) override {
    qWarning().noquote() << caption << ":" << text;
    return defaultButton;
  }
  QString GetOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
  QString GetFolderName(const QString&, const QString&) override { return {}; }
};

TSilentUiServices gSilent;
// Starts at the silent object, defined just above in this file, so Ui() has a target before
// anything calls SetUi.
IUiServices* gServices = &gSilent;
}  // namespace

IUiServices& Ui() { return *gServices; }
// A null argument falls back to the silent default rather than leaving Ui() to dereference null.
void SetUi(IUiServices* services) { gServices = services ? services : &gSilent; }

void ShowError(const QString& text, const QString& caption) { Ui().MessageBox(text, caption, mbOK, TMsgIcon::Error, mbOK); }
void ShowInfo(const QString& text, const QString& caption) {
  Ui().MessageBox(text, caption, mbOK, TMsgIcon::Information, mbOK);
}
void ShowWarning(const QString& text, const QString& caption) {
  Ui().MessageBox(text, caption, mbOK, TMsgIcon::Warning, mbOK);
}

// The message is recorded even when no answer is queued, so the queue must hold answers in the
// order the code under test asks.
int TRecordingUiServices::MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                                     int defaultButton) {
  messages.push_back({text, caption, buttons, icon});
  if (answers.empty()) return defaultButton;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

QString TRecordingUiServices::GetOpenFileName(const QString& title, const QString& folder, const QString& filter) {
  dialogs.push_back({QStringLiteral("open"), title, folder, filter});
  if (fileNames.empty()) return {};
  QString f = fileNames.front();
  fileNames.pop_front();
  return f;
}

// The default name has no place in TDialog, so a test can check kind, title, folder and filter
// only.
QString TRecordingUiServices::GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                                              const QString&) {
  dialogs.push_back({QStringLiteral("save"), title, folder, filter});
  if (fileNames.empty()) return {};
  QString f = fileNames.front();
  fileNames.pop_front();
  return f;
}

QString TRecordingUiServices::GetFolderName(const QString& title, const QString& folder) {
  dialogs.push_back({QStringLiteral("folder"), title, folder, QString()});
  if (fileNames.empty()) return {};
  QString f = fileNames.front();
  fileNames.pop_front();
  return f;
}

// The previous services are read before SetUi, so the destructor brings back whatever was
// installed, another recorder included.
TScopedUiRecorder::TScopedUiRecorder() : fPrevious(&Ui()) { SetUi(&fRecorder); }
TScopedUiRecorder::~TScopedUiRecorder() { SetUi(fPrevious); }

// Each call takes one entry from filterIndexes and one from fileNames, independently; a test
// scripting a filtered save fills both.
QString TRecordingUiServices::GetSaveFileNameFiltered(const QString& title, const QString& folder,
                                                     const QString& filter, const QString& defaultName,
                                                     int& filterIndex) {
  filterIndex = 0;
  if (!filterIndexes.empty()) {
    filterIndex = filterIndexes.front();
    filterIndexes.pop_front();
  }
  return GetSaveFileName(title, folder, filter, defaultName);
}

// For "JPEG|*.jpg;*.jpeg|All|*.*", index 0 reads parts[1] and gives ".jpg"; index 1 reads "*.*",
// whose "*" is rejected, giving empty; index 2 needs parts[5] of 4 and gives empty.
QString FilterExtension(const QString& filter, int index) {
  const QStringList parts = filter.split(u'|');
  const int masksAt = index * 2 + 1;
  if (index < 0 || masksAt >= parts.size()) return {};
  const QString first = parts[masksAt].split(u';', Qt::SkipEmptyParts).value(0).trimmed();
  const QString ext = first.startsWith(QStringLiteral("*.")) ? first.mid(2) : QString();
  if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?')) return {};
  return u'.' + ext;
}

QString GetSaveFileNameWithExt(const QString& title, const QString& folder, const QString& filter,
                               const QString& defaultName, int* chosenFilter) {
  int index = 0;
  QString name = Ui().GetSaveFileNameFiltered(title, folder, filter, defaultName, index);
  if (chosenFilter) *chosenFilter = index;
  if (name.isEmpty()) return name;
  // Any existing suffix is kept even when it differs from the filter's: "a.png" saved under the
  // JPEG entry stays "a.png".
  if (QFileInfo(name).suffix().isEmpty()) name += FilterExtension(filter, index);
  return name;
}

// fInner is taken before SetUi(this), so requests go on to the services in use before the hook,
// and nested hooks chain.
TScopedUiHook::TScopedUiHook(std::function<void()> before, std::function<void()> after)
    : fBefore(std::move(before)), fAfter(std::move(after)), fInner(&Ui()) {
  SetUi(this);
}

TScopedUiHook::~TScopedUiHook() { SetUi(fInner); }

int TScopedUiHook::MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                              int defaultButton) {
  return Around([&](IUiServices& ui) { return ui.MessageBox(text, caption, buttons, icon, defaultButton); });
}

QString TScopedUiHook::GetOpenFileName(const QString& title, const QString& folder, const QString& filter) {
  return Around([&](IUiServices& ui) { return ui.GetOpenFileName(title, folder, filter); });
}

QString TScopedUiHook::GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                                       const QString& defaultName) {
  return Around([&](IUiServices& ui) { return ui.GetSaveFileName(title, folder, filter, defaultName); });
}

QString TScopedUiHook::GetFolderName(const QString& title, const QString& folder) {
  return Around([&](IUiServices& ui) { return ui.GetFolderName(title, folder); });
}

// Forwarded explicitly so the inner services report their real filter index; the base default
// would report 0.
QString TScopedUiHook::GetSaveFileNameFiltered(const QString& title, const QString& folder, const QString& filter,
                                               const QString& defaultName, int& filterIndex) {
  return Around(
      [&](IUiServices& ui) { return ui.GetSaveFileNameFiltered(title, folder, filter, defaultName, filterIndex); });
}
