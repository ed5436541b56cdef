/*
 * Builds the modal settings dialog, a list of page names beside a stack of pages, and carries the
 * auto-update choice in and out. Row i of tvPages and page i of Notebook1 are created in the same
 * loop, so the clicked row's index is the page to show. The caller fills the controls, calling
 * SetAutoUpdate for the update pair, then runs the dialog and reads the controls and the two
 * Result fields. btnOkClick turns the period combo back into days before the dialog is accepted.
 */
#include "mainwindow/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Both resampler combos are filled from this list, so a combo's index is the resampler value it
// stands for.
QStringList ResamplerNames() {
  return {QStringLiteral("По ближайшим"), QStringLiteral("Линейная "), QStringLiteral("Кубическая"),
          QStringLiteral("Lanczos фильтр"), QStringLiteral("Gaussian фильтр")};
}

namespace {
// A wrapped hint label drawn in the palette's disabled text colour, so it reads as a grey note
// under the control it explains.
QLabel* Note(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
  l->setPalette(pal);
  return l;
}
}  // namespace

TFormSetup::TFormSetup(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormSetup"));
  setWindowTitle(QStringLiteral("Настройка"));
  setModal(true);

  // A flat list of pages: no root decoration and no header, fixed width so the page area takes the
  // rest.
  tvPages = new QTreeWidget(this);
  tvPages->setHeaderHidden(true);
  tvPages->setRootIsDecorated(false);
  tvPages->setFixedWidth(190);
  Notebook1 = new QStackedWidget(this);

  // 0 "Основные"
  auto* common = new QWidget;
  {
    auto* v = new QVBoxLayout(common);
    cbx0_OpenLastProject = new QCheckBox(QStringLiteral("При запуске открывать последний открытый проект"), common);
    cbxShowBtnsPanel = new QCheckBox(QStringLiteral("Показывать панель \"быстрых клавиш\" "), common);
    v->addWidget(cbx0_OpenLastProject);
    v->addWidget(cbxShowBtnsPanel);
    v->addStretch(1);
  }
  // 1 "Верстка (качество)"
  auto* editorProps = new QWidget;
  {
    auto* g = new QGridLayout(editorProps);
    se1_dpiScreen = new QSpinBox(editorProps);
    // Screen resolution ranges 50..1200 dpi in steps of 50; print resolution below goes up to
    // 1800.
    se1_dpiScreen->setRange(50, 1200);
    se1_dpiScreen->setSingleStep(50);
    se1_dpiScreen->setSuffix(QStringLiteral(" dpi"));
    cbx1_resampler = new QComboBox(editorProps);
    cbx1_resampler->addItems(ResamplerNames());
    cbxOnlyFrameOnRotate = new QCheckBox(
        QStringLiteral("При повороте отображать только границы слоя (ускоряет отображение)"), editorProps);
    g->addWidget(new QLabel(QStringLiteral("Разрешение верстки:"), editorProps), 0, 0);
    g->addWidget(se1_dpiScreen, 0, 1);
    g->addWidget(Note(QStringLiteral("рекомендуемое значение 100-200 dpi, чем выше значение тем обработка медленнее"),
                      editorProps),
                 1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Метод интреполяции:"), editorProps), 2, 0);
    g->addWidget(cbx1_resampler, 2, 1);
    g->addWidget(cbxOnlyFrameOnRotate, 3, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(4, 1);
    g->setVerticalSpacing(10);
  }
  // 2 "Печать (качество)"
  auto* printProps = new QWidget;
  {
    auto* g = new QGridLayout(printProps);
    se2_dpiPrint = new QSpinBox(printProps);
    se2_dpiPrint->setRange(50, 1800);
    se2_dpiPrint->setSingleStep(50);
    se2_dpiPrint->setSuffix(QStringLiteral(" dpi"));
    cbx2_resampler = new QComboBox(printProps);
    cbx2_resampler->addItems(ResamplerNames());
    g->addWidget(new QLabel(QStringLiteral("Разрешение печати:"), printProps), 0, 0);
    g->addWidget(se2_dpiPrint, 0, 1);
    g->addWidget(
        Note(QStringLiteral("рекомендуемое значение не менее 300 dpi, чем выше значение тем качественнее результат"),
             printProps),
        1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Метод интерполяции:"), printProps), 2, 0);
    g->addWidget(cbx2_resampler, 2, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    g->setVerticalSpacing(10);
  }
  // 5 "Обновления"
  auto* updates = new QWidget;
  {
    auto* v = new QVBoxLayout(updates);
    cbxAutoUpdate = new QCheckBox(QStringLiteral(" Проверять наличие обновлений при старте программы"), updates);
    lblAutoUpdatePeriod = new QLabel(QStringLiteral("Автоматическую проверку выполнять:"), updates);
    cbAutoUpdatePeriod = new QComboBox(updates);
    cbAutoUpdatePeriod->addItems({QStringLiteral("при каждом старте"), QStringLiteral("ежесуточно"),
                                  QStringLiteral("еженедельно"), QStringLiteral("ежемесячно")});
    auto* row = new QHBoxLayout;
    row->addWidget(lblAutoUpdatePeriod);
    row->addWidget(cbAutoUpdatePeriod);
    row->addStretch(1);
    v->addWidget(cbxAutoUpdate);
    v->addLayout(row);
    v->addStretch(1);
  }

  struct TPage {
    QString node, heading;
    QWidget* content;
    bool enabled;
  };
  // Index in this array is the page index in both tvPages and Notebook1. The two disabled pages
  // still get an empty widget so every later page keeps its index, e.g. "Обновления" stays page 5.
  const TPage pages[] = {
      {QStringLiteral("Основные"), QStringLiteral("     Основные настройки"), common, true},
      {QStringLiteral("Верстка (качество)"), QStringLiteral("     Верстка (качество / скорость)"), editorProps, true},
      {QStringLiteral("Печать (качество)"), QStringLiteral("     Печать  (качество / скорость)"), printProps, true},
      {QStringLiteral("Html"), QStringLiteral("     Настройка HTML верстки"), new QWidget, false},
      {QStringLiteral("Запись CD | DVD"), QStringLiteral("     Настройки CD | DVD записи"), new QWidget, false},
      {QStringLiteral("Обновления"), QStringLiteral("     Автоматическая проверка на обновления "), updates, true},
  };
  for (const TPage& p : pages) {
    auto* node = new QTreeWidgetItem(tvPages, {p.node});
    // A disabled, unselectable row cannot be picked, and tvPagesChange also ignores it if it
    // becomes current.
    if (!p.enabled) node->setFlags(node->flags() & ~Qt::ItemIsEnabled & ~Qt::ItemIsSelectable);
    Notebook1->addWidget(MakePage(p.heading, p.content));
  }
  Notebook1->setCurrentIndex(0);
  // Starts with the first row current to match the first page shown.
  tvPages->setCurrentItem(tvPages->topLevelItem(0));

  btnOk = new QPushButton(QStringLiteral("Ок"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnOk->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* top = new QHBoxLayout;
  top->addWidget(tvPages);
  top->addWidget(Notebook1, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top, 1);
  outer->addLayout(buttons);
  resize(640, 340);

  connect(tvPages, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { tvPagesChange(n); });
  connect(cbxAutoUpdate, &QCheckBox::toggled, this, [this] { cbxAutoUpdateClick(); });
  // The results are read before accept(), so the caller sees them set once exec returns Accepted.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    btnOkClick();
    accept();
  });
  // Cancel leaves AutoUpdateEnabledResult and AutoUpdatePeriodResult as SetAutoUpdate (or the
  // defaults) left them.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Sets the period controls' enabled state from the box's initial unchecked state.
  cbxAutoUpdateClick();
}

// Wraps a page's controls under a bold heading bar, 15% larger than the base font with a Midlight
// background; the content takes all remaining height.
QWidget* TFormSetup::MakePage(const QString& heading, QWidget* content) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(8, 0, 0, 0);
  auto* title = new QLabel(heading, page);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.15);
  title->setFont(f);
  title->setAutoFillBackground(true);
  QPalette pal = title->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Midlight));
  title->setPalette(pal);
  title->setMinimumHeight(30);
  v->addWidget(title);
  v->addSpacing(6);
  v->addWidget(content, 1);
  return page;
}

void TFormSetup::SetAutoUpdate(bool enabled, double periodDays) {
  cbxAutoUpdate->setChecked(enabled);
  // Rounds a period in days to the nearest combo entry: 0.5 gives 0 (every start), 2 gives 1
  // (daily), 7 gives 2 (weekly), 20 gives 3 (monthly).
  cbAutoUpdatePeriod->setCurrentIndex(periodDays < 1 ? 0 : periodDays < 3 ? 1 : periodDays < 15 ? 2 : 3);
  AutoUpdateEnabledResult = enabled;
  AutoUpdatePeriodResult = periodDays;
  // Called explicitly because setChecked does not emit toggled when the state does not change.
  cbxAutoUpdateClick();
}

void TFormSetup::tvPagesChange(QTreeWidgetItem* node) {
  const int i = node ? tvPages->indexOfTopLevelItem(node) : -1;
  // A null node or a disabled row leaves the current page as it is.
  if (i >= 0 && (node->flags() & Qt::ItemIsEnabled)) Notebook1->setCurrentIndex(i);
}

void TFormSetup::cbxAutoUpdateClick() {
  const bool on = cbxAutoUpdate->isChecked();
  // The period has meaning only while the check at start is on, so its label and combo follow the
  // box.
  lblAutoUpdatePeriod->setEnabled(on);
  cbAutoUpdatePeriod->setEnabled(on);
}

void TFormSetup::btnOkClick() {
  AutoUpdateEnabledResult = cbxAutoUpdate->isChecked();
  static const double kDays[] = {0.0, 1.0, 7.0, 30.0};
  const int i = cbAutoUpdatePeriod->currentIndex();
  // Maps the combo back to days, e.g. index 2 gives 7.0. A period of 2 days passed to
  // SetAutoUpdate therefore comes back as 1.0.
  if (i >= 0 && i < 4) AutoUpdatePeriodResult = kDays[i];
}
