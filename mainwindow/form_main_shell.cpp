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
#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/form_main.h"
#include "mainwindow/widgets/progress_box.h"
#include "update/auto_update.h"

// ---- Tab bar ----

void TWizardTabBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const int i = tabAt(e->position().toPoint());
    if (i >= 0 && i != currentIndex()) emit changeRequested(i);
    e->accept();
    return;
  }
  QTabBar::mousePressEvent(e);
}

void TWizardTabBar::keyPressEvent(QKeyEvent* e) {
  const int step = (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up)      ? -1
                   : (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down) ? 1
                                                                             : 0;
  if (step == 0) {
    QTabBar::keyPressEvent(e);
    return;
  }
  int i = currentIndex() + step;
  while (i >= 0 && i < count() && !isTabVisible(i)) i += step;
  if (i >= 0 && i < count()) emit changeRequested(i);
  e->accept();
}

void TWizardTabBar::wheelEvent(QWheelEvent* e) { e->ignore(); }

TWizardTabs::TWizardTabs(QWidget* parent) : QTabWidget(parent), fBar(new TWizardTabBar(this)) {
  setTabBar(fBar);
  connect(fBar, &TWizardTabBar::changeRequested, this, &TWizardTabs::changeRequested);
}

void TWizardTabs::ShowTab(int index) {
  const QSignalBlocker block(this);
  setCurrentIndex(index);
}

void TWizardTabs::keyPressEvent(QKeyEvent* e) {
  // Ctrl+Tab and Ctrl+PgUp/PgDn ask like a click does.
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  int step = 0;
  if (ctrl && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_PageDown)) step = 1;
  if (ctrl && (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp)) step = -1;
  if (step == 0) {
    QTabWidget::keyPressEvent(e);
    return;
  }
  const int i = (currentIndex() + step + count()) % count();
  emit changeRequested(i);
  e->accept();
}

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
      LeaveLayoutChoiceTab();
      break;
    case tabLayout:
      CurrentProject->ChangesList().Clear();
      break;
    case tabPrint:
      ImagePrn->Bitmap.Delete();
      ImagePrn->ClearLayers();
      ImagePrn->Changed();
      SBSavePicture->setEnabled(false);
      SBPrint->setEnabled(false);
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
  if (!CurrentProject) {
    EProjectName->clear();
    lblFileName->SetPath(QString());
    Label4->clear();
    return;
  }
  TalbProject& prj = *CurrentProject;
  if (EProjectName->text() != prj.name()) {
    const QSignalBlocker block(EProjectName);
    EProjectName->setText(prj.name());
  }
  lblFileName->SetPath(prj.FileName());
  Label4->setText(MsgFilesInProject + QString::number(prj.FileList().Count()));

  switch (ActiveTab()) {
    case tabProject: {
      TFlagGuard updating(ControlsUpdating);
      const TEFont& f = prj.DefPrjEFont;
      const QSignalBlocker b1(fcbPrjFName), b2(SEPrjFSize), b3(SBPrjFBold), b4(SBPrjFItalic), b5(SBPrjFUL),
          b6(SBPrjFAntiAlias);
      // A style naming a font this system lacks still shows its name (the
      // text is drawn with the system's substitute).
      if (!f.Name.isEmpty() && fcbPrjFName->findText(f.Name, Qt::MatchExactly) < 0) fcbPrjFName->insertItem(0, f.Name);
      fcbPrjFName->setCurrentIndex(fcbPrjFName->findText(f.Name, Qt::MatchExactly));
      SEPrjFSize->setValue(Round(f.Size));
      CCBPrjFC->setProperty("winColor", f.Color);
      {
        const QColor c = QColor::fromRgb(WinColorToColor32(f.Color));
        QPixmap swatch(16, 16);
        swatch.fill(c);
        CCBPrjFC->setIcon(QIcon(swatch));
      }
      SBPrjFBold->setChecked(f.Bold);
      SBPrjFItalic->setChecked(f.Italic);
      SBPrjFUL->setChecked(f.UnderLine);
      SBPrjFAntiAlias->setChecked(f.AntiAliasing);
      break;
    }
    case tabLayoutChoice: {
      {
        TFlagGuard updating(LayoutTabUpdating);
        try {
          lblActiveMaketName->setText(prj.Maket().Name);
          lblActiveMaketFile->SetPath(prj.FileMaket());
          const QSignalBlocker b1(cbPaperSize), b2(RGOrientationButtons);
          cbPaperSize->setCurrentIndex(prj.PaperSize());
          if (QAbstractButton* b = RGOrientationButtons->button(static_cast<int>(prj.PaperOrientation())))
            b->setChecked(true);
          const QSignalBlocker b3(seFW0), b4(seFH0), b5(seFW1), b6(seFH1), b7(seFWOneForAll), b8(seFHOneForAll);
          seFW0->setValue(prj.FrameWidth0());
          seFH0->setValue(prj.FrameHeight0());
          seFW1->setValue(prj.FrameWidth1());
          seFH1->setValue(prj.FrameHeight1());
          seFWOneForAll->setValue(prj.FrameWidth_O2A());
          seFHOneForAll->setValue(prj.FrameHeight_O2A());
        } catch (...) {
          // A control that cannot show its value keeps its old one.
        }
      }
      const QSignalBlocker c0(cbFrames0), c1(cbFrames1), c2(cbFramesOneForAll);
      cbFrames0->setCurrentIndex(DefFrameIndex0);
      cbFrames1->setCurrentIndex(DefFrameIndex1);
      cbFramesOneForAll->setCurrentIndex(DefFrameIndexO2A);
      PrevFrameIndex0 = DefFrameIndex0;
      PrevFrameIndex1 = DefFrameIndex1;
      PreDrawMaket();
      break;
    }
    case tabFraming:
      tv3_FilesClick();
      break;
    case tabLayout:
      TabSheet5->repaint();
      AutoPlaceOnLayoutTab();
      break;
    case tabPrint:
      FillStudentsOnPrintTab();
      break;
    default:
      break;
  }
}

void TFormMain::AutoPlaceOnLayoutTab() {
  TalbProject& prj = *CurrentProject;
  if (AutoPlacePending) {
    TFormAutoCoords dlg(this);
    dlg.lblCaption->setText(QStringLiteral("Была выбрана другая схема расположения виньеток."));
    if (ExecModal(&dlg) == QDialog::Accepted)
      prj.AssignAutoCoords(seFW0->value(), seFH0->value(), seFW1->value(), seFH1->value(),
                           dlg.cbxResetSize->isChecked(), dlg.cbxResetAngle->isChecked());
  } else {
    const TChangeEventsList& queue = prj.ChangesList();
    for (int i = 0; i < queue.Count(); ++i) {
      const TChangeEvent* ev = queue.GetEvent(i);
      if (ev->Group == ggPhoto && (ev->State == csDelete || ev->State == csExchange)) AutoPlacePending = true;
    }
    const bool ask = AutoPlacePending || PhotoLayerDeleted || prj.HaveUncoord();
    AutoPlacePending = ask;
    if (ask &&
        Ui().MessageBox(QStringLiteral("Количество или порядок фотографий были изменены.\r\rПроизвести автоматическое "
                                       "размещение фотографий согласно макета?"),
                        QStringLiteral("Авторазмещение"), mbYes | mbNo, TMsgIcon::Question, mbYes) == mbYes) {
      PreDrawMaket();
      prj.AssignAutoCoords(seFW0->value(), seFH0->value(), seFW1->value(), seFH1->value(), false, false);
      PhotoLayerDeleted = false;
    }
  }
  MakeEditView(true, false);
  AutoPlacePending = false;
  if (lb5Files->currentRow() < 0 || lb5Files->currentRow() >= lb5Files->count())
    lb5Files->setCurrentRow(lb5Files->count() - 1);
  lb5FilesClick();
  FillFontPanel();
  SBGridValue->setVisible(sb5Grid->isChecked());
}

void TFormMain::FillStudentsOnPrintTab() {
  TalbProject& prj = *CurrentProject;
  const QSignalBlocker block(cbStudents);
  cbStudents->clear();
  const bool haveO2A = prj.O2A_Index >= 0;
  gbO2APrintPars->setEnabled(haveO2A);
  lblStudents->setEnabled(haveO2A);
  cbStudents->setEnabled(haveO2A);
  // The batch save of the per-pupil pages comes with the print code; until
  // then its button stays off.
  sbBatchSave->setEnabled(false);
  if (!haveO2A) return;
  int added = 0;
  for (int i = 0; i < prj.FileList().Count(); ++i) {
    TalbPerson* p = prj.FileList().Get(i);
    if (p->Level() != 1) continue;
    cbStudents->addItem(PersonIcon(p->IconSmall, IconSmallSize + 2), p->Caption());
    ++added;
  }
  if (added > 0) cbStudents->setCurrentIndex(prj.O2A_Index - prj.CountInLevel(0));
}

void TFormMain::UpdatePrintActions() {
  aMakePreprint->setEnabled(ActiveTab() == tabPrint && SBPreview->isEnabled());
  aSavePreprint->setEnabled(SBSavePicture->isEnabled());
  aPrint->setEnabled(SBPrint->isEnabled());
}

// ---- Calls into the tabs built by later code ----

void TFormMain::LeaveLayoutChoiceTab() {
  // The layout-choice code refits here the crops of persons whose default
  // frame was changed on the tab.
  PrevFrameIndex0 = DefFrameIndex0;
  PrevFrameIndex1 = DefFrameIndex1;
}

bool TFormMain::MakeEditView(bool, bool) {
  // The page compositor plugs in here; without it no page can be built.
  return false;
}

void TFormMain::PreDrawMaket() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  pnlcaption_2->setText(QStringLiteral("Вид макета ") + prj.FileMaket() + QStringLiteral(" (макет назначен проекту)"));
  try {
    // The page's aspect by its paper and orientation.
    const TPaperSize paper = PaperSizes[size_t(qBound(0, prj.PaperSize(), PaperCount - 1))];
    double r = double(paper.Width) / paper.Height;
    if (prj.PaperOrientation() == TPaperOrientation::poLandScape) r = 1.0 / r;
    // The preview's client area less 4 pixels; a tab never shown yet has no
    // real size, so the usual size of the area stands in until it is shown.
    QSize area = IPreMaket->size();
    if (!IPreMaket->isVisible()) area = area.expandedTo(QSize(800, 560));
    const int W = area.width() - 4, H = area.height() - 4;
    if (W > 0 && H > 0) {
      const int w = double(W) / H >= r ? Trunc(H * r) : W;
      const int h = double(W) / H >= r ? H : Trunc(W / r);
      TAlboMaket& maket = prj.Maket();
      maket.SetSize(w, h);
      IPreMaket->Bitmap.SetSize(w, h);
      FrameCountsArr counts{};
      for (int level = 0; level < 5; ++level) counts[size_t(level)] = prj.CountInLevel(level);
      maket.MakeIconWithPeople(maket.FrameSizes, counts, IPreMaket->Bitmap, bmpLFramedPeople[0], bmpLFramedPeople[1],
                               bmpLFramedPeople[2], false, true);
    }
  } catch (...) {
    // The preview stays as far as it was drawn; the positions are given all the same.
  }
  prj.DefineAutoCoords();
  prj.O2A_Index = prj.Maket().O2A_Number();
  IPreMaket->Changed();
}

void TFormMain::lb5FilesClick() {
  // The layer list of the free-layout tab plugs in here.
}

void TFormMain::FillFontPanel() {
  // The text-layer properties of the free-layout tab plug in here.
}

void TFormMain::btn3_ZoomIncClick() {
  // The framing view's zoom plugs in here.
}
void TFormMain::btn3_ZoomDecClick() {}
void TFormMain::ZoomInc() {
  // The free-layout canvas's zoom plugs in here.
}
void TFormMain::ZoomDec() {}
void TFormMain::PrintZoomInc() {
  // The print view's zoom plugs in here.
}
void TFormMain::PrintZoomDec() {}

void TFormMain::SetFramingScrollMode(bool on) { Framing_ScrollMode = on; }
void TFormMain::SetCanvasScrollMode(bool on) {
  Editor_ScrollMode = on;
  ivCanvas->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
void TFormMain::SetPrintScrollMode(bool on) {
  Print_ScrollMode = on;
  ImagePrn->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// ---- Status bar and progress ----

void TFormMain::DrawGauge(int value) {
  GaugePosition = qBound(0, value, 100);
  StatusGauge->SetPosition(GaugePosition);
  if (FormMessage && FormMessage->isVisible()) {
    FormMessage->pbProgress->setValue(GaugePosition);
    FormMessage->pbProgress->repaint();
  }
}

void TFormMain::ShowStatus(const QString& text) {
  StatusText->setText(text);
  StatusText->repaint();
  if (FormMessage && FormMessage->isVisible()) {
    FormMessage->lblMessage->setText(text);
    FormMessage->lblMessage->repaint();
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
  // A splitter laid out on screen for the first time takes its stored sizes.
  if (t == QEvent::Resize && qobject_cast<QSplitter*>(watched)) {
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
  // The page preview follows the size of its panel.
  if (t == QEvent::Resize && watched == IPreMaket && CurrentProject && IPreMaket->isVisible()) {
    RunCommand([this] { PreDrawMaket(); });
    return QMainWindow::eventFilter(watched, e);
  }
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::Wheel) return QMainWindow::eventFilter(watched, e);
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this || !PCMainWizard || !PCMainWizard->isVisible())
    return QMainWindow::eventFilter(watched, e);
  bool handled = false;
  if (t == QEvent::Wheel) {
    // Only the two zoomable views take Ctrl+wheel; elsewhere the wheel scrolls.
    if (w == ivCanvas || w == ImageVinSize) RunCommand([&] { handled = HandleWheel(watched, static_cast<QWheelEvent*>(e)); });
    return handled || QMainWindow::eventFilter(watched, e);
  }
  // A key travels up the parents of the focus widget; it is looked at once,
  // where it first arrives.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
  if (w != first) return QMainWindow::eventFilter(watched, e);
  RunCommand([&] {
    handled = t == QEvent::KeyPress ? HandleKeyPress(static_cast<QKeyEvent*>(e))
                                    : HandleKeyRelease(static_cast<QKeyEvent*>(e));
  });
  return handled || QMainWindow::eventFilter(watched, e);
}

bool TFormMain::HandleKeyPress(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int tab = ActiveTab();
  if (e->key() == Qt::Key_Space && !ctrl && (tab == tabLayout || tab == tabPrint)) {
    if (IsTextInput(QApplication::focusWidget())) return false;  // the blank goes to the field
    // A held key repeats its press; the mode is switched once per press.
    if (!e->isAutoRepeat() && !fSpaceDown) {
      fSpaceDown = true;
      if (tab == tabLayout) {
        ivCanvas->setFocus();
        SetCanvasScrollMode(true);
      } else {
        ImagePrn->setFocus();
        SetPrintScrollMode(true);
      }
    }
    return true;
  }
  if (!ctrl || !(IsMainPlus(e) || IsMainMinus(e))) return false;
  const bool in = IsMainPlus(e);
  switch (tab) {
    case tabFraming:
      in ? btn3_ZoomIncClick() : btn3_ZoomDecClick();
      return true;
    case tabLayout:
      in ? ZoomInc() : ZoomDec();
      return true;
    case tabPrint:
      in ? PrintZoomInc() : PrintZoomDec();
      return true;
    default:
      return false;
  }
}

bool TFormMain::HandleKeyRelease(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && !e->isAutoRepeat()) {
    if (QApplication::focusWidget() == tv1_Files) sb2DeletePhotoClick();
    if (QApplication::focusWidget() == tv3_Files) sb3DeletePhotoClick();
    return false;
  }
  if (e->key() != Qt::Key_Space || e->isAutoRepeat()) return false;
  fSpaceDown = false;
  SwitchScrollModes(false);
  return false;
}

void TFormMain::SwitchScrollModes(bool on) {
  SetFramingScrollMode(on);
  SetCanvasScrollMode(on);
  SetPrintScrollMode(on);
}

bool TFormMain::HandleWheel(QObject*, QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) return false;
  const bool up = e->angleDelta().y() > 0;
  auto inside = [e](QWidget* view) {
    return view->isVisible() && view->rect().contains(view->mapFromGlobal(e->globalPosition().toPoint()));
  };
  if (ActiveTab() == tabLayout && inside(ivCanvas)) {
    up ? ZoomInc() : ZoomDec();
    return true;
  }
  if (ActiveTab() == tabFraming && inside(ImageVinSize)) {
    up ? btn3_ZoomIncClick() : btn3_ZoomDecClick();
    return true;
  }
  return false;
}

// ---- Help, About, web site, designers, updates, exit ----

void TFormMain::aHelpExecute() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  const QString help = exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".chm");
  QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TFormMain::aAboutExecute() {
  TFormAbout about(this);
  ExecModal(&about);
}

void TFormMain::aWWWExecute() { QDesktopServices::openUrl(QUrl(MakerWebSite)); }

namespace {
void StartDesigner(const QString& name) {
  const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
  if (!QFileInfo(path).isExecutable() || !QProcess::startDetached(path, {}))
    ShowError(FormatMsg(QStringLiteral("Программа \"%s\" не найдена."), path), MsgError);
}
}  // namespace

void TFormMain::Action4Execute() { StartDesigner(LayoutDesignerProgram); }
void TFormMain::Action5Execute() { StartDesigner(FrameDesignerProgram); }

void TFormMain::aCheckForUpdatesExecute() { StartAutoUpdate(true, this, false); }

void TFormMain::AExitExecute() { close(); }
