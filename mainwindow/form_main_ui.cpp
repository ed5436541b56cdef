// The main window's menus, actions, toolbar, status bar and the wizard with
// its tabs.
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "mainwindow/form_main.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/welcome_panel.h"
#include "widgets/app_art.h"

// Every trigger runs the handler through RunCommand. The member-function pointer is captured by
// value, so one helper serves every menu command.
QAction* TFormMain::MakeAction(const QString& name, const QString& caption, void (TFormMain::*handler)()) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  connect(a, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
  return a;
}

// Every action and menu field used later is created here. CreateMenus and CreateCentralArea both
// use these fields, so this must run before them.
void TFormMain::CreateActions() {
  aNewProject = MakeAction(QStringLiteral("aNewProject"), QStringLiteral("Создать новый"), &TFormMain::ANewProjectExecute);
  aNewProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  aNewProject->setIcon(AppIcon(TAppIcon::NewProject));
  aOpenProject = MakeAction(QStringLiteral("aOpenProject"), QStringLiteral("Открыть"), &TFormMain::AOpenProjectExecute);
  aOpenProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  aOpenProject->setIcon(AppIcon(TAppIcon::OpenProject));
  aSaveProject = MakeAction(QStringLiteral("aSaveProject"), QStringLiteral("Сохранить"), &TFormMain::ASaveProjectExecute);
  aSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  aSaveProject->setIcon(AppIcon(TAppIcon::SaveProject));
  aSaveAsProject =
      MakeAction(QStringLiteral("aSaveAsProject"), QStringLiteral("Сохранить как"), &TFormMain::ASaveAsProjectExecute);
  aSaveAsProject->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
  aSaveAsProject->setIcon(AppIcon(TAppIcon::SaveProjectAs));
  Action2 = MakeAction(QStringLiteral("Action2"), QStringLiteral("Закрыть проект"), &TFormMain::Action2Execute);
  Action2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  Action2->setIcon(AppIcon(TAppIcon::CloseProject));
  aExit = MakeAction(QStringLiteral("aExit"), QStringLiteral("Выход"), &TFormMain::AExitExecute);
  aExit->setIcon(AppIcon(TAppIcon::Exit));

  // The print commands act through the buttons of the print tab; they follow
  // those buttons' state (UpdatePrintActions).
  aMakePreprint = new QAction(QStringLiteral("Подготовить к печати"), this);
  aMakePreprint->setObjectName(QStringLiteral("aMakePreprint"));
  aMakePreprint->setIcon(AppIcon(TAppIcon::MakePreprint));
  aSavePreprint = new QAction(QStringLiteral("Сохранить в граф. файл"), this);
  aSavePreprint->setObjectName(QStringLiteral("aSavePreprint"));
  aSavePreprint->setIcon(AppIcon(TAppIcon::SavePicture));
  aPrint = new QAction(QStringLiteral("Печать"), this);
  aPrint->setObjectName(QStringLiteral("aPrint"));
  aPrint->setIcon(AppIcon(TAppIcon::Print));

  aSetup = MakeAction(QStringLiteral("aSetup"), QStringLiteral("Настройки программы"), &TFormMain::aSetupExecute);
  aSetup->setIcon(AppIcon(TAppIcon::Settings));
  Action3 = MakeAction(QStringLiteral("Action3"), QStringLiteral("Добавить новый макет или рамку "),
                       &TFormMain::Action3Execute);
  Action3->setIcon(AppIcon(TAppIcon::AddAddition));
  Action4 = MakeAction(QStringLiteral("Action4"), QStringLiteral("Вызвать программу создания макетов"),
                       &TFormMain::Action4Execute);
  Action4->setIcon(AppIcon(TAppIcon::LayoutDesigner));
  Action5 = MakeAction(QStringLiteral("Action5"), QStringLiteral("Вызвать программу создания рамок"),
                       &TFormMain::Action5Execute);
  Action5->setIcon(AppIcon(TAppIcon::FrameDesigner));
  aHelp = MakeAction(QStringLiteral("aHelp"), QStringLiteral("Справка"), &TFormMain::aHelpExecute);
  aHelp->setIcon(AppIcon(TAppIcon::Help));
  aHelp->setShortcut(QKeySequence(Qt::Key_F1));
  aCheckForUpdates = MakeAction(QStringLiteral("aCheckForUpdates"), QStringLiteral("Проверка обновлений"),
                                &TFormMain::aCheckForUpdatesExecute);
  aCheckForUpdates->setIcon(AppIcon(TAppIcon::Updates));
  aAbout = MakeAction(QStringLiteral("aAbout"), QStringLiteral("О программе"), &TFormMain::aAboutExecute);
  aAbout->setIcon(AppIcon(TAppIcon::About));
  aWWW = MakeAction(QStringLiteral("aWWW"), QStringLiteral("Перейти на сайт"), &TFormMain::aWWWExecute);
  aWWW->setIcon(AppIcon(TAppIcon::WebSite));

  // Shortcuts work anywhere in the window, also while a tab's control has the focus.
  for (QAction* a : {aNewProject, aOpenProject, aSaveProject, aSaveAsProject, Action2, aHelp})
    a->setShortcutContext(Qt::WindowShortcut);
}

void TFormMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  mnuProject = bar->addMenu(QStringLiteral("Проект"));
  mnuProject->addAction(aNewProject);
  mnuProject->addAction(aOpenProject);
  // The recent-projects submenu is created empty and found later by its object name.
  mnuRecent = mnuProject->addMenu(AppIcon(TAppIcon::RecentProjects), QStringLiteral("Открыть недавние"));
  mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
  mnuProject->addSeparator();
  mnuProject->addAction(aSaveProject);
  mnuProject->addAction(aSaveAsProject);
  mnuProject->addAction(Action2);
  mnuProject->addSeparator();
  mnuProject->addAction(aExit);

  mnuPrint = bar->addMenu(QStringLiteral("Печать"));
  mnuPrint->addAction(aMakePreprint);
  mnuPrint->addAction(aSavePreprint);
  mnuPrint->addAction(aPrint);

  mnuService = bar->addMenu(QStringLiteral("Сервис"));
  mnuService->addAction(aSetup);
  mnuService->addSeparator();
  mnuService->addAction(Action3);
  mnuService->addAction(Action4);
  mnuService->addAction(Action5);

  mnuHelp = bar->addMenu(QStringLiteral("Помощь"));
  mnuHelp->addAction(aHelp);
  mnuHelp->addAction(aCheckForUpdates);
  mnuHelp->addSeparator();
  mnuHelp->addAction(aAbout);
  mnuHelp->addAction(aWWW);

  ActionToolBar1 = new QToolBar(QStringLiteral("Панель быстрых клавиш"), this);
  ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
  ActionToolBar1->setMovable(false);
  ActionToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ActionToolBar1->setIconSize(QSize(24, 24));
  ActionToolBar1->addAction(aNewProject);
  ActionToolBar1->addAction(aOpenProject);
  ActionToolBar1->addAction(aSaveProject);
  // Disabling the toolbar's toggle action stops it from being shown from the context menu. The
  // toolbar is also hidden at start.
  ActionToolBar1->toggleViewAction()->setEnabled(false);
  addToolBar(Qt::TopToolBarArea, ActionToolBar1);
  ActionToolBar1->setVisible(false);
}

void TFormMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  StatusText = new QLabel(bar);
  StatusText->setObjectName(QStringLiteral("StatusText"));
  StatusText->setFixedWidth(400);
  // PlainText shows status strings, including file names, exactly as written, never as rich text.
  StatusText->setTextFormat(Qt::PlainText);
  StatusGauge = new TGaugePanel(bar);
  StatusGauge->setObjectName(QStringLiteral("StatusGauge"));
  auto* spare = new QLabel(bar);
  spare->setFixedWidth(50);
  bar->addWidget(StatusText);
  bar->addWidget(StatusGauge);
  // The spare label only takes a fixed 50 pixels at the end of the bar.
  bar->addWidget(spare);
}

void TFormMain::CreateCentralArea() {
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  pnlWelcome = new TWelcomePanel(central);
  PCMainWizard = new TWizardTabs(central);
  PCMainWizard->setObjectName(QStringLiteral("PCMainWizard"));
  PCMainWizard->setIconSize(QSize(28, 28));
  PCMainWizard->setDocumentMode(false);

  // All tabs share fCtx. Trees.Register needs the trees of the project and framing tabs, so it
  // must come after both tabs are created.
  fCtx.Project = new TProjectTab(fCtx, this);
  fCtx.LayoutChoice = new TLayoutChoiceTab(fCtx, this);
  fCtx.Framing = new TFramingTab(fCtx, this);
  fCtx.Layout = new TLayoutTab(fCtx, this);
  fCtx.Print = new TPrintTab(fCtx, this);
  fCtx.Trees.Register(fCtx.Project->tv1_Files, fCtx.Framing->tv3_Files);
  // Tabs are added in this order: project (0), layout choice (1), framing (2), layout (3) and
  // print (4). The tab constants and the tree tabs 0 and 2 depend on this order.
  PCMainWizard->addTab(fCtx.Project->Page, AppIcon(TAppIcon::TabProject), QStringLiteral("Проект"));
  PCMainWizard->addTab(fCtx.LayoutChoice->Page, AppIcon(TAppIcon::TabLayoutChoice), QStringLiteral("Выбор макета"));
  PCMainWizard->addTab(fCtx.Framing->Page, AppIcon(TAppIcon::TabFraming), QStringLiteral("Рамки и Подписи"));
  PCMainWizard->addTab(fCtx.Layout->Page, AppIcon(TAppIcon::TabLayout), QStringLiteral("Верстка"));
  PCMainWizard->addTab(fCtx.Print->Page, AppIcon(TAppIcon::TabPrint), QStringLiteral("Печать/Сохранение "));
  // Each change in the print buttons' state updates the print menu through UpdatePrintActions.
  connect(fCtx.Print, &TPrintTab::ButtonsChanged, this, [this] { UpdatePrintActions(); });
  // The print menu runs the print tab's buttons while they are enabled.
  auto clickWhenEnabled = [](QPushButton* b) {
    return [b] {
      if (b->isEnabled()) b->click();
    };
  };
  connect(aMakePreprint, &QAction::triggered, this, clickWhenEnabled(fCtx.Print->SBPreview));
  connect(aSavePreprint, &QAction::triggered, this, clickWhenEnabled(fCtx.Print->SBSavePicture));
  connect(aPrint, &QAction::triggered, this, clickWhenEnabled(fCtx.Print->SBPrint));

  // The welcome panel and the wizard share the column with equal stretch. ShowPanelProject chooses
  // which of them is shown.
  v->addWidget(pnlWelcome, 1);
  v->addWidget(PCMainWizard, 1);
  setCentralWidget(central);

  // A tab change request is handed to RequestTab inside RunCommand, so the tab can be refused.
  connect(PCMainWizard, &TWizardTabs::changeRequested, this, [this](int i) { RunCommand([this, i] { RequestTab(i); }); });
  connect(pnlWelcome->btnOpenPrj, &QAbstractButton::clicked, this, [this] { RunCommand([this] { AOpenProjectExecute(); }); });
  connect(pnlWelcome->btnNewPrj, &QAbstractButton::clicked, this, [this] { RunCommand([this] { ANewProjectExecute(); }); });
  connect(pnlWelcome->btnHelp, &QAbstractButton::clicked, this, [this] { RunCommand([this] { aHelpExecute(); }); });
  // The panel shows the recent list: a project opened from it is opened as
  // from the menu, and one that is gone leaves both.
  pnlWelcome->OnOpenProject = [this](const QString& file) {
    RunCommand([this, file] {
      const int index = RecentProjects.indexOf(file);
      if (index >= 0)
        RecentProjectExecute(index);
      else
        OpenProject(file);
    });
  };
}
