// Messages as the user sees them: the updater's question and error in the
// message box the program really builds (within 1366 x 768, on a test screen
// that is no wider; its text never read as markup), text too tall for the
// screen, and help that cannot be found or opened.

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

#include "tests/mainwindow/main_window_env.h"
#include "update/auto_update.h"
#include "update/update_window.h"

namespace mwtest {
namespace {

// Builds each message's box as the program does, shows it and notes what it
// shows; answers as the recorder does.
class TBoxProbe : public TRecordingUiServices {
 public:
  struct TShown {
    Qt::TextFormat format;
    QString text;  // the text as the box's label lays it out
    QSize hint;    // the box's size hint once shown
    QSize size;
    int lines;  // the lines of the text, each line break the label honours ending one
  };

  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, caption, buttons, icon, defaultButton);
    // A message box settles its size as it is shown.
    box->show();
    QCoreApplication::processEvents();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    EXPECT_NE(label, nullptr);
    if (label) {
      label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
      label->setSelection(0, int(label->text().size()));
      QTextDocument doc;
      doc.setDefaultFont(label->font());
      label->textFormat() == Qt::PlainText ? doc.setPlainText(label->text()) : doc.setHtml(label->text());
      doc.documentLayout()->documentSize();  // lays the text out, unwrapped
      shown.push_back({box->textFormat(), label->selectedText(), box->sizeHint(), box->size(), doc.lineCount()});
    }
    return TRecordingUiServices::MessageBox(text, caption, buttons, icon, defaultButton);
  }

  std::vector<TShown> shown;
};

class MessageBoxesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InitAutoUpdate();
    SetUi(&probe);
  }
  void TearDown() override {
    SetUi(&*ui);
    FinalizeAutoUpdate();
    MainWindowTest::TearDown();
  }

  // The updater's notification `what` with the worker's state as given.
  void Notify(const TUpdateState& state, TUpdateNotify what) {
    TfrmAutoUpdate controller;
    TAutoUpdateThread worker(TAutoUpdateThread::TConfig(), state);
    controller.ThreadNotify(&worker, what);
  }

  static void ExpectFitsTheScreen(const TBoxProbe::TShown& s, const char* name) {
    EXPECT_LE(s.hint.height(), 768) << name;
    EXPECT_LE(s.size.height(), 768) << name;
    EXPECT_LE(s.size.width(), 1366) << name;
  }

  TBoxProbe probe;
};

TEST_F(MessageBoxesTest, ReleaseNotesWithAnyLineBreakGiveAQuestionThatFitsTheScreen) {
  struct TCase {
    const char* name;
    QString lineBreak;
  };
  const TCase cases[] = {
      {"line separator", QString(QChar(0x2028))}, {"paragraph separator", QString(QChar(0x2029))},
      {"vertical tab", QStringLiteral("\v")},     {"form feed", QStringLiteral("\f")},
      {"next line", QString(QChar(0x0085))},      {"CR", QStringLiteral("\r")},
      {"LF", QStringLiteral("\n")},               {"CR LF", QStringLiteral("\r\n")},
      {"frame mark", QString(QChar(0xFDD0))},
  };
  for (const auto& c : cases) {
    // Forty lines of the version file, each of twenty short points.
    QString notes;
    for (int line = 0; line < 40; ++line) {
      for (int point = 0; point < 20; ++point) notes += QStringLiteral("Пункт") + c.lineBreak;
      notes += QStringLiteral("\r\n");
    }
    TUpdateState state;
    state.LastCheckedVersion = QStringLiteral("4.6.0");
    state.UpdateNotes = notes;
    probe.shown.clear();
    probe.answers = {mbNo};
    Notify(state, unAskDownload);
    ASSERT_EQ(probe.shown.size(), 1u) << c.name;
    const TBoxProbe::TShown& s = probe.shown[0];
    ExpectFitsTheScreen(s, c.name);
    // Versions and blanks, fifteen points, the mark of the cut, a blank and
    // the question.
    EXPECT_EQ(s.lines, 5 + 15 + 1 + 1 + 1) << c.name;
    EXPECT_TRUE(s.text.endsWith(QStringLiteral("Скачать это обновление сейчас?"))) << c.name;
  }
}

// Lines as long as the cut lets through, of the widest letters, wrap in the
// box: it grows wider, not off the screen.
TEST_F(MessageBoxesTest, LongReleaseNotesGiveAQuestionThatFitsTheScreen) {
  QString notes;
  for (int line = 0; line < 20; ++line) {
    for (int word = 0; word < 20; ++word) notes += QStringLiteral("ШШШШШШШШШ ");
    notes += QStringLiteral("\r\n");
  }
  TUpdateState state;
  state.LastCheckedVersion = QStringLiteral("4.6.0");
  state.UpdateNotes = notes;
  probe.answers = {mbNo};
  Notify(state, unAskDownload);
  ASSERT_EQ(probe.shown.size(), 1u);
  ExpectFitsTheScreen(probe.shown[0], "long lines");
  EXPECT_EQ(probe.shown[0].lines, 5 + 15 + 1 + 1 + 1);
}

TEST_F(MessageBoxesTest, TheFailedDownloadShowsTheInstallersAddressAsItIs) {
  QString manyLines = QStringLiteral("https://example.com/");
  for (int i = 0; i < 100; ++i) manyLines += QStringLiteral("x") + QChar(0x2028);
  QString manyLinesShown = QStringLiteral("https://example.com/");
  for (int i = 0; i < 100; ++i) manyLinesShown += QStringLiteral("x%E2%80%A8");
  struct TCase {
    const char* name;
    QString address;
    QString shown;
  };
  const TCase cases[] = {
      {"bold", QStringLiteral("https://example.com/<b>x</b>/setup"), QStringLiteral("https://example.com/<b>x</b>/setup")},
      {"image", QStringLiteral("https://example.com/<img src=\"/tmp/x.png\">"),
       QStringLiteral("https://example.com/<img src=\"/tmp/x.png\">")},
      {"entity", QStringLiteral("https://example.com/&lt;setup&gt;"), QStringLiteral("https://example.com/&lt;setup&gt;")},
      // A line break in the address would stretch the box over the screen.
      {"line separators", manyLines, manyLinesShown},
  };
  for (const auto& c : cases) {
    TUpdateState state;
    state.LastInstallerURL = c.address;
    probe.shown.clear();
    probe.messages.clear();
    Notify(state, unDownloadFailed);
    ASSERT_EQ(probe.shown.size(), 1u) << c.name;
    const TBoxProbe::TShown& s = probe.shown[0];
    EXPECT_EQ(s.format, Qt::PlainText) << c.name;
    EXPECT_EQ(s.text.toStdString(), QStringLiteral("Ошибка загрузки обновления (%1)").arg(c.shown).toStdString())
        << c.name;
    EXPECT_EQ(probe.messages[0].icon, TMsgIcon::Error) << c.name;
    ExpectFitsTheScreen(s, c.name);
  }
}

// Text taller than the screen (the test screen is 800 x 800), even in a box
// as wide as it: a list of failures, or one line of many words or of none.
TEST(MessageBoxText, TooTallForTheScreenScrollsInABoxThatFitsWithItsButtons) {
  auto lines = [](int n) {
    QString text;
    for (int i = 1; i <= n; ++i) text += QStringLiteral("Не удалось прочитать файл photo%1.jpg\r\n").arg(i);
    return text + QStringLiteral("Продолжить?");
  };
  struct TCase {
    const char* name;
    QString text;
    bool fitsAcross;  // each line of the text on one line of the box
  };
  const TCase cases[] = {
      {"60 lines", lines(60), true},
      {"120 lines", lines(120), true},
      {"one line of words", QStringLiteral("слово ").repeated(6000), false},
      {"one word", QStringLiteral("Ш").repeated(30000), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(c.text, MsgError, mbYes | mbNo | mbCancel, TMsgIcon::Error, mbYes);
    box->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect room = box->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(box->frameGeometry())) << box->frameGeometry().width() << " x "
                                                     << box->frameGeometry().height();
    const QList<QAbstractButton*> buttons = box->buttons();
    EXPECT_EQ(buttons.size(), 3);
    for (QAbstractButton* b : buttons) {
      EXPECT_TRUE(b->isVisible());
      EXPECT_TRUE(room.contains(QRect(b->mapToGlobal(QPoint()), b->size()))) << b->text().toStdString();
    }
    // All of it, the first line in sight, the last once scrolled to, and
    // never sideways.
    auto* field = box->findChild<QPlainTextEdit*>();
    EXPECT_NE(field, nullptr);
    if (field) {
      EXPECT_TRUE(field->isVisible());
      EXPECT_TRUE(box->rect().contains(QRect(field->mapTo(&*box, QPoint()), field->size())));
      EXPECT_EQ(field->toPlainText(), DisplayText(c.text));
      if (c.fitsAcross) {
        EXPECT_EQ(field->document()->lineCount(), field->document()->blockCount());
      }
      EXPECT_EQ(field->cursorForPosition(QPoint(0, 0)).position(), 0);
      QScrollBar* down = field->verticalScrollBar();
      down->setValue(down->maximum());
      const QSize view = field->viewport()->size();
      EXPECT_TRUE(field->cursorForPosition(QPoint(view.width() - 1, view.height() - 1)).atEnd());
      EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0);
    }
    // Ctrl+C copies the text as it is, all of it, in the box and in the
    // field alike while nothing is selected.
    for (QWidget* to : {static_cast<QWidget*>(&*box), static_cast<QWidget*>(field)}) {
      if (!to) continue;
      QGuiApplication::clipboard()->clear();
      QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
      QCoreApplication::sendEvent(to, &copy);
      EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(DisplayText(c.text))) << to->metaObject()->className();
    }
  }
}

// Text wider than the screen (800 pixels) but not taller: a word or a name
// that cannot be broken where words break. The box is narrowed to the
// screen, with all of its text in sight, broken anywhere, and its button.
TEST(MessageBoxText, WiderThanTheScreenIsNarrowedToItWithAllItsText) {
  const QString longName = QStringLiteral("/школа/") + QStringLiteral("a").repeated(400) + ".alw";
  struct TCase {
    const char* name;
    QString text, caption;
  };
  const TCase cases[] = {
      {"one long word", QStringLiteral("Ш").repeated(300), MsgError},
      {"a long name in a sentence", QStringLiteral("Невозможно открыть файл \"%1\".").arg(longName), MsgError},
      {"and a long caption", QStringLiteral("Файл \"%1\" не найден!").arg(longName),
       QStringLiteral("Заголовок ").repeated(60)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(c.text, c.caption, mbOK, TMsgIcon::Error, mbOK);
    box->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect room = box->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(box->frameGeometry())) << box->frameGeometry().width() << " x "
                                                     << box->frameGeometry().height();
    for (QAbstractButton* b : box->buttons())
      EXPECT_TRUE(room.contains(QRect(b->mapToGlobal(QPoint()), b->size()))) << b->text().toStdString();
    // Not so tall that it scrolls: the label holds all of the text, and is
    // tall enough for it at its width.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(box->findChild<QPlainTextEdit*>(), nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), DisplayText(c.text));
    EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(&*box, QPoint()), label->size())));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  }
}

TEST_F(MessageBoxesTest, HelpThatIsMissingOrCannotBeOpenedSaysSoFromEveryEntryPoint) {
  struct TEntry {
    const char* name;
    std::function<void(TFormMain&)> open;
  };
  const TEntry entries[] = {
      {"F1",
       [](TFormMain& f) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
         QCoreApplication::sendEvent(&f, &press);
         QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
         QCoreApplication::sendEvent(&f, &release);
       }},
      {"menu item",
       [](TFormMain& f) {
         for (QAction* a : f.mnuHelp->actions())
           if (a->text() == QStringLiteral("Справка")) a->trigger();
       }},
      {"welcome panel", [](TFormMain& f) { f.pnlWelcome->btnHelp->click(); }},
  };
  const QString missing = Root() + QStringLiteral("/нет/albumora.chm");
  const QString present = Root() + QStringLiteral("/albumora.chm");
  catfix::WriteBytes(present, "help");
  struct TCase {
    QString file;
    QString message;
  };
  // The test platform has no desktop program to open a file with.
  const TCase cases[] = {
      {missing, QStringLiteral("Файл справки не найден:\r\n%1").arg(missing)},
      {present, FormatMsg(QStringLiteral("Невозможно открыть \"%s\"."), present)},
  };
  SetUi(&*ui);
  TFormMain& f = MakeForm();
  f.show();
  f.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_TRUE(f.pnlWelcome->isVisible());
  for (const auto& e : entries) {
    for (const auto& c : cases) {
      f.HelpFile = c.file;
      ui->messages.clear();
      e.open(f);
      ASSERT_EQ(ui->messages.size(), 1u) << e.name << " " << c.file.toStdString();
      EXPECT_EQ(ui->messages[0].text.toStdString(), c.message.toStdString()) << e.name;
      EXPECT_EQ(ui->messages[0].caption, MsgError) << e.name;
      EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Error) << e.name;
    }
  }
}

}  // namespace
}  // namespace mwtest
