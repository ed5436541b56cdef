// The shell of the main window: the rules for moving between the tabs, the
// refresh hub that fills a tab from the project when it is shown, keys and
// wheel, the status bar with its gauge, and the help, About, web-site,
// designer and update commands.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/about_box.h"
#include "mainwindow/form_main.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "widgets/progress_box.h"
#include "update/auto_update.h"

// ---- Guards and commands ----

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

void TFormMain::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()), MsgError);
  } catch (...) {
    ShowError(QStringLiteral("Неизвестная ошибка."), MsgError);
  }
}

void TFormMain::RequestTerminate(int code) {
  fTerminateRequested = true;
  fExitCode = code;
  // Before the message loop runs there is nothing to leave; the caller checks
  // TerminateRequested() instead of entering it.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
}

int TFormMain::ActiveTab() const { return PCMainWizard->currentIndex(); }

void TFormMain::ShowTab(int index) {
  PCMainWizard->ShowTab(index);
  UpdatePrintActions();
}

// ---- Tab changes ----

void TFormMain::RequestTab(int index) {
  if (index < 0 || index >= PCMainWizard->count() || index == ActiveTab()) return;
  TTabChangeGuard guard;
  if (!PCMainWizardChanging(guard)) return;
  ShowTab(index);
  PCMainWizardChange();
}

bool TFormMain::PCMainWizardChanging(TTabChangeGuard& guard) {
  DrawGauge(0);
  ShowStatus(QString());
  if (!CurrentProject) {
    ShowTab(tabProject);
    Ui().MessageBox(MsgProjectNotOpen + QStringLiteral("\r") + MsgOpenProjectFirst, MsgAttention, mbOK,
                    TMsgIcon::Warning, mbOK);
    return false;
  }
  if (CurrentProject->FileList().Count() == 0) {
    ShowTab(tabProject);
    Ui().MessageBox(MsgProjectEmpty, MsgAttention, mbOK, TMsgIcon::Warning, mbOK);
    return false;
  }
  guard.cursor.emplace();
  guard.lock.emplace(PCMainWizard);
  switch (ActiveTab()) {
    case tabLayoutChoice:
      fCtx.LayoutChoice->LeaveLayoutChoiceTab();
      break;
    case tabLayout:
      CurrentProject->ChangesList().Clear();
      break;
    case tabPrint:
      fCtx.Print->ClearPrintImage();
      break;
    default:
      break;
  }
  return true;
}

void TFormMain::PCMainWizardChange() {
  try {
    RefreshPrjInfo();
  } catch (...) {
    // A tab that cannot be refreshed still shows; the guards of the change
    // restore the cursor and the painting.
  }
  UpdatePrintActions();
}

void TFormMain::RefreshPrjInfo() {
  fCtx.Project->ShowProjectLabels();
  if (!CurrentProject) return;
  switch (ActiveTab()) {
    case tabProject:
      fCtx.Project->Refresh();
      break;
    case tabLayoutChoice:
      fCtx.LayoutChoice->Refresh();
      break;
    case tabFraming:
      fCtx.Framing->tv3_FilesClick();
      break;
    case tabLayout:
      fCtx.Layout->Refresh();
      break;
    case tabPrint:
      fCtx.Print->Refresh();
      break;
    default:
      break;
  }
}

void TFormMain::UpdatePrintActions() {
  const TPrintTab& print = *fCtx.Print;
  aMakePreprint->setEnabled(ActiveTab() == tabPrint && print.SBPreview->isEnabled());
  aSavePreprint->setEnabled(print.SBSavePicture->isEnabled());
  aPrint->setEnabled(print.SBPrint->isEnabled());
}

// ---- Calls the other parts of the program make on the window ----

void TFormMain::tv3_FilesClick() { fCtx.Framing->tv3_FilesClick(); }
bool TFormMain::MakeEditView(bool fullRepaint, bool silentMode) {
  return fCtx.Layout->MakeEditView(fullRepaint, silentMode);
}
void TFormMain::PreDrawMaket() { fCtx.LayoutChoice->PreDrawMaket(); }
void TFormMain::lb5FilesClick() { fCtx.Layout->lb5FilesClick(); }
void TFormMain::FillFontPanel() { fCtx.Layout->FillFontPanel(); }

// ---- Status bar and progress ----

void TFormMain::DrawGauge(int value) {
  GaugePosition = qBound(0, value, 100);
  StatusGauge->SetPosition(GaugePosition);
  if (FormMessage && FormMessage->isVisible() && FormMessage->followsGauge) {
    FormMessage->pbProgress->setValue(GaugePosition);
    PaintProgressNow();
  }
}

void TFormMain::ShowStatus(const QString& text) {
  StatusText->setText(text);
  StatusText->repaint();
  if (FormMessage && FormMessage->isVisible()) {
    FormMessage->lblMessage->setText(text);
    PaintProgressNow();
  }
}

void TFormMain::ProjectProgress(TalbProject*, int percent) { DrawGauge(percent); }

// ---- Keys and wheel ----

namespace {
// Keys typed into these go to them, Space included.
bool IsTextInput(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
  return false;
}

bool IsMainPlus(const QKeyEvent* e) {
  return (e->key() == Qt::Key_Equal || e->key() == Qt::Key_Plus) && !(e->modifiers() & Qt::KeypadModifier);
}
bool IsMainMinus(const QKeyEvent* e) { return e->key() == Qt::Key_Minus && !(e->modifiers() & Qt::KeypadModifier); }
}  // namespace

bool TFormMain::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  // A splitter laid out on screen for the first time takes its stored sizes:
  // when it is shown (a tab's splitter gets its size before it counts as
  // visible, and may never be resized afterwards) or resized while visible.
  if ((t == QEvent::Resize || t == QEvent::Show) && qobject_cast<QSplitter*>(watched)) {
    auto* splitter = static_cast<QSplitter*>(watched);
    if (splitter->isVisible() && splitter->width() > 0 && splitter->height() > 0) {
      for (const TStoredSize& s : std::as_const(fLayoutSizes))
        if (s.splitter == splitter && !s.applied) {
          QTimer::singleShot(0, this, [this, splitter] { ApplyStoredSizes(splitter); });
          break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
  }
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::Wheel) return QMainWindow::eventFilter(watched, e);
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this || !PCMainWizard || !PCMainWizard->isVisible())
    return QMainWindow::eventFilter(watched, e);
  bool handled = false;
  if (t == QEvent::Wheel) {
    // Only the two zoomable views take Ctrl+wheel; elsewhere the wheel scrolls.
    if (w == fCtx.Layout->ivCanvas || w == fCtx.Framing->ImageVinSize) RunCommand([&] {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        const QPoint at = wheel->globalPosition().toPoint();
        handled = wheel->angleDelta().y() > 0 ? FormMouseWheelUp(wheel->modifiers(), at)
                                              : FormMouseWheelDown(wheel->modifiers(), at);
      });
    return handled || QMainWindow::eventFilter(watched, e);
  }
  // A key travels up the parents of the focus widget; it is looked at once,
  // where it first arrives.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
  if (w != first) return QMainWindow::eventFilter(watched, e);
  RunCommand([&] {
    handled = t == QEvent::KeyPress ? FormKeyDown(static_cast<QKeyEvent*>(e)) : FormKeyUp(static_cast<QKeyEvent*>(e));
  });
  return handled || QMainWindow::eventFilter(watched, e);
}

bool TFormMain::FormKeyDown(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int tab = ActiveTab();
  if (e->key() == Qt::Key_Space && !ctrl && (tab == tabLayout || tab == tabPrint)) {
    if (IsTextInput(QApplication::focusWidget())) return false;  // the blank goes to the field
    // A held key repeats its press; the mode is switched once per press.
    if (!e->isAutoRepeat() && !fSpaceDown) {
      fSpaceDown = true;
      if (tab == tabLayout) {
        fCtx.Layout->ivCanvas->setFocus();
        fCtx.Layout->SetCanvasScrollMode(true);
      } else {
        fCtx.Print->ImagePrn->setFocus();
        fCtx.Print->SetPrintScrollMode(true);
      }
    }
    return true;
  }
  if (!ctrl || !(IsMainPlus(e) || IsMainMinus(e))) return false;
  const bool in = IsMainPlus(e);
  switch (tab) {
    case tabFraming:
      in ? fCtx.Framing->btn3_ZoomIncClick() : fCtx.Framing->btn3_ZoomDecClick();
      return true;
    case tabLayout:
      in ? fCtx.Layout->ZoomInc() : fCtx.Layout->ZoomDec();
      return true;
    case tabPrint:
      in ? fCtx.Print->PrintZoomInc() : fCtx.Print->PrintZoomDec();
      return true;
    default:
      return false;
  }
}

bool TFormMain::FormKeyUp(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && !e->isAutoRepeat()) {
    if (QApplication::focusWidget() == fCtx.Project->tv1_Files) fCtx.Project->tv1_FilesKeyUp(e->key());
    if (QApplication::focusWidget() == fCtx.Framing->tv3_Files) fCtx.Framing->tv3_FilesKeyUp(e->key());
    return false;
  }
  if (e->key() != Qt::Key_Space || e->isAutoRepeat()) return false;
  fSpaceDown = false;
  SwitchScrollModes(false);
  return false;
}

void TFormMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  RunCommand([this] { FormResize(); });
}

void TFormMain::FormResize() {
  if (fCtx.Layout && fCtx.Layout->Canvas) fCtx.Layout->Canvas->UpdateRulers(0);
}

void TFormMain::SwitchScrollModes(bool on) {
  fCtx.Framing->SetFramingScrollMode(on);
  fCtx.Layout->SetCanvasScrollMode(on);
  fCtx.Print->SetPrintScrollMode(on);
}

bool TFormMain::FormMouseWheelUp(Qt::KeyboardModifiers shift, QPoint mousePos) {
  return WheelZoom(true, shift, mousePos);
}

bool TFormMain::FormMouseWheelDown(Qt::KeyboardModifiers shift, QPoint mousePos) {
  return WheelZoom(false, shift, mousePos);
}

bool TFormMain::WheelZoom(bool up, Qt::KeyboardModifiers shift, QPoint mousePos) {
  if (!(shift & Qt::ControlModifier)) return false;
  auto inside = [mousePos](QWidget* view) {
    return view->isVisible() && view->rect().contains(view->mapFromGlobal(mousePos));
  };
  if (ActiveTab() == tabLayout && inside(fCtx.Layout->ivCanvas)) {
    up ? fCtx.Layout->ZoomInc() : fCtx.Layout->ZoomDec();
    return true;
  }
  if (ActiveTab() == tabFraming && inside(fCtx.Framing->ImageVinSize)) {
    up ? fCtx.Framing->btn3_ZoomIncClick() : fCtx.Framing->btn3_ZoomDecClick();
    return true;
  }
  return false;
}

// ---- Help, About, web site, designers, updates, exit ----

namespace {
// Opens a file or address with the desktop's program for it; the user hears
// when nothing could open it.
void OpenWithDesktop(const QUrl& url, const QString& shown) {
  if (!QDesktopServices::openUrl(url))
    ShowError(FormatMsg(QStringLiteral("Невозможно открыть \"%s\"."), shown), MsgError);
}
}  // namespace

QString TFormMain::DefaultHelpFileName() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".chm");
}

void TFormMain::aHelpExecute() {
  // The desktop's opener reports success once it has started, whether or not
  // the file is there, so a missing file is told here.
  const QFileInfo help(HelpFile);
  if (!help.isFile()) {
    ShowError(QStringLiteral("Файл справки не найден:\r\n%1").arg(HelpFile), MsgError);
    return;
  }
  OpenWithDesktop(QUrl::fromLocalFile(help.absoluteFilePath()), HelpFile);
}

void TFormMain::aAboutExecute() {
  TFormAbout about(this);
  ExecModal(&about);
}

void TFormMain::aWWWExecute() { OpenWithDesktop(QUrl(MakerWebSite), MakerWebSite); }

namespace {
void StartDesigner(const QString& name) {
  const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
  if (!QFileInfo(path).isExecutable() || !QProcess::startDetached(path, {}))
    ShowError(FormatMsg(QStringLiteral("Программа \"%s\" не найдена."), path), MsgError);
}
}  // namespace

void TFormMain::Action4Execute() { StartDesigner(LayoutDesignerProgram); }
void TFormMain::Action5Execute() { StartDesigner(FrameDesignerProgram); }

// The user's own command: told when there is nothing to check or a check runs.
void TFormMain::aCheckForUpdatesExecute() { StartAutoUpdate(true, this, true); }

void TFormMain::AExitExecute() { close(); }
