// The dialog, driven headless: defaults, keys that must not close it, the
// About entry, scanning, a run on the worker thread (with a batch runner the
// test holds open), the end-to-end run over a tiny data set, screenshots.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/gui/about_dlg.h"
#include "app/data_dir.h"
#include "app/gui/screenshot.h"
#include "app/gui/veldra_app.h"
#include "app/gui/veldra_dlg.h"
#include "engine/text/encoding.h"
#include "tests/gui/gbk_fixture.h"

namespace veldra {
namespace {

// Encodes the path as QFile does for the file system, so the byte string handed to the dialog
// names the same file as the QString the test uses.
std::string Bytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Opened without the Text flag, so GBK bytes and CRLF line ends reach the disk exactly as the
// fixture spells them.
void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
           static_cast<qint64>(bytes.size()));
}

// Latin-1 turns every byte into one character, so GBK output can be split and compared without
// decoding it. Splitting at CRLF cannot cut a GBK character, whose trail bytes start at 0x40. A
// file that cannot be opened gives an empty list, which the callers' size checks catch.
QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromLatin1(f.readAll());
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // The CRLF that ends the last line leaves an empty piece behind it: "2\r\nA\r\nB\r\n" splits
  // into four pieces and is returned as three lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A batch runner the test controls: it reports one document done, then
// waits until the test releases it.
class HeldRunner {
 public:
  // Runs on the dialog's worker thread. The lock is given up around progress(), so nothing the
  // callback does can block calls() or Release() on the test's thread.
  BatchOutcome Run(const ScanResult& scan, const BatchOptions& options,
                   const CVeldraDlg::ProgressCallback& progress,
                   std::string* error) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++calls_;
      options_ = options;
      total_ = scan.docTotal;
    }
    BatchProgress report;
    report.documentsDone = 1;
    report.documentsTotal = scan.docTotal;
    report.warnings = {"体育/002.txt: cannot be read"};
    progress(report);
    std::unique_lock<std::mutex> lock(mu_);
    // The wait gives up the mutex while it sleeps, which lets Release() in. Thanks to the
    // predicate, a Release() that came before the wait is not lost and a spurious wake-up does not
    // end the run.
    cv_.wait(lock, [this] { return released_; });
    *error = error_;
    return outcome_;
  }
  // Releases the runner when a failed check leaves the test early; declare
  // it after the dialog, so the dialog's wait for its worker can end.
  struct Guard {
    // Not owned: the runner has to outlive the guard. On a normal end the guard releases a second
    // time, which only overwrites an outcome already returned.
    HeldRunner* held;
    ~Guard() { held->Release(BatchOutcome::Done, std::string()); }
  };

  // Outcome and error are stored under the same lock as the flag, so the woken Run() returns a
  // matching pair. The flag is never reset: one HeldRunner holds up runs only until its first
  // release.
  void Release(BatchOutcome outcome, const std::string& error) {
    std::lock_guard<std::mutex> lock(mu_);
    outcome_ = outcome;
    error_ = error;
    released_ = true;
    cv_.notify_all();
  }
  int calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  // Returns a copy made under the lock, so the caller can read it without holding the mutex.
  BatchOptions options() {
    std::lock_guard<std::mutex> lock(mu_);
    return options_;
  }

 private:
  // Guards the plain fields below, which the worker thread and the test's thread share.
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  int calls_ = 0;
  unsigned total_ = 0;
  BatchOptions options_;
  BatchOutcome outcome_ = BatchOutcome::Done;
  std::string error_;
};

}  // namespace

// Qt Test calls each private slot as a test of its own, with init() before it and cleanup() after
// it. Helpers therefore stay outside the slots section, where they would be run as tests.
class DlgTest : public QObject {
  Q_OBJECT

 private:
  // A fresh temporary tree per test:
  //   start/            the start directory (start/data when made)
  //   corpus/train/     the work directory: 体育 (2 documents), 财经
  //                     (1 document, a.b.txt), a stray file, a nested folder
  //   corpus/Split/     made by the scan
  std::unique_ptr<QTemporaryDir> tmp_;
  QString startDir_;
  QString workDir_;
  // The texts the dialog gave to its message sink, in order. Tests compare the whole list, so an
  // extra message fails them as surely as a missing one.
  QStringList messages_;
  int chooserCalls_ = 0;

  // The chooser keeps its own copy of `chosen`, so every click on the open button of this dialog
  // gets the same answer; an empty string plays a cancelled choice. Both callbacks hold `this` and
  // write the members that init() resets.
  std::unique_ptr<CVeldraDlg> MakeDialog(const QString& chosen) {
    auto dlg = std::make_unique<CVeldraDlg>(Bytes(startDir_));
    dlg->SetFolderChooser([this, chosen](QWidget*) {
      ++chooserCalls_;
      return chosen;
    });
    dlg->SetMessageSink([this](const QString& text) { messages_ << text; });
    return dlg;
  }

  template <typename T>
  static T* Child(QWidget* dlg, const char* name) {
    // Looks up by type and object name. Renaming a control in the dialog ends the whole run here
    // with its name, so callers need no null check.
    T* child = dlg->findChild<T*>(QLatin1String(name));
    if (child == nullptr) qFatal("no child %s", name);
    return child;
  }

 private:
  // The fixture's data below the start directory, where the dialog looks
  // first.
  void WriteStartDirData() {
    // mkdir fails when the folder is already there, so a test may call this once and must not make
    // start/data itself.
    QVERIFY(QDir(startDir_).mkdir(QStringLiteral("data")));
    std::string error;
    QVERIFY2(WriteGuiTestData(Bytes(startDir_ + QStringLiteral("/data")),
                              &error),
             error.c_str());
  }

 private slots:
  // Builds the tree whose numbers the tests expect: two class folders with 2 + 1 documents, hence
  // the counts 2 and 3. The nested and the stray file are there to be left out of both.
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    messages_.clear();
    chooserCalls_ = 0;
    QDir root(tmp_->path());
    QVERIFY(root.mkpath(QStringLiteral("start")));
    QVERIFY(root.mkpath(QStringLiteral("corpus/train/体育")));
    QVERIFY(root.mkpath(QStringLiteral("corpus/train/财经/nested")));
    startDir_ = root.filePath(QStringLiteral("start"));
    workDir_ = root.filePath(QStringLiteral("corpus/train"));
    const QString w = workDir_ + QLatin1Char('/');
    WriteFile(w + QStringLiteral("体育/001.txt"), GuiTestDocument(0));
    WriteFile(w + QStringLiteral("体育/002.txt"), GuiTestDocument(1));
    // Two dots in the name, so that the end-to-end run shows that only the last extension is cut:
    // a.b.txt becomes a.b_cla.txt.
    WriteFile(w + QStringLiteral("财经/a.b.txt"), GuiTestDocument(2));
    WriteFile(w + QStringLiteral("财经/nested/deep.txt"), GuiTestDocument(0));
    WriteFile(w + QStringLiteral("stray.txt"), GuiTestDocument(0));
  }

  // Destroying the QTemporaryDir removes the tree. A test's dialog is a local variable and is gone
  // by now, so no worker still writes there.
  void cleanup() { tmp_.reset(); }

  void startDirectoryIsRecordedAtStartUp() {
    // The cast needs the application object that main() builds, and the comparison needs the tests
    // to leave the current directory alone.
    auto* app = qobject_cast<CVeldraApp*>(QCoreApplication::instance());
    QVERIFY(app != nullptr);
    QCOMPARE(QString::fromStdString(app->m_strStartDir), QDir::currentPath());
  }

  void defaults() {
    auto dlg = MakeDialog(QString());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("中文分词"));
    QCOMPARE(Child<QLabel>(dlg.get(), "workDirLabel")->text(),
             QStringLiteral("工作目录："));
    auto* edit = Child<QLineEdit>(dlg.get(), "workDirEdit");
    QVERIFY(edit->isReadOnly());
    QVERIFY(edit->text().isEmpty());
    QVERIFY(Child<QLabel>(dlg.get(), "statusLabel")->text().isEmpty());
    auto* open = Child<QPushButton>(dlg.get(), "openButton");
    auto* run = Child<QPushButton>(dlg.get(), "runButton");
    QCOMPARE(open->text(), QStringLiteral("打开"));
    QCOMPARE(run->text(), QStringLiteral("执行"));
    // Buttons in a QDialog are autoDefault unless told otherwise, and Enter would then press one.
    // Searching by type also covers buttons added later.
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
      QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->text()));
    }
    auto* stop = Child<QCheckBox>(dlg.get(), "removeStopWordsBox");
    auto* tag = Child<QCheckBox>(dlg.get(), "tagOutputBox");
    QCOMPARE(stop->text(), QStringLiteral("去除停用词"));
    QCOMPARE(tag->text(), QStringLiteral("带词性标注"));
    QVERIFY(stop->isChecked());
    QVERIFY(!tag->isChecked());
    QCOMPARE(dlg->classCount(), 0u);
    QCOMPARE(dlg->docTotal(), 0u);
    QVERIFY(!dlg->IsRunning());

    // The About entry: the dialog's context menu and F1.
    QAction* about = dlg->aboutAction();
    QCOMPARE(about->text(), QStringLiteral("关于 Veldra(&A)..."));
    QCOMPARE(about->shortcut(), QKeySequence(Qt::Key_F1));
    // With this policy Qt builds the context menu from the widget's own actions, so the entry
    // shows up only if it is in actions().
    QCOMPARE(dlg->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(dlg->actions().contains(about));
  }

  void enterAndEscapeLeaveTheDialogOpen() {
    auto dlg = MakeDialog(workDir_);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* stop = Child<QCheckBox>(dlg.get(), "removeStopWordsBox");
    auto* tag = Child<QCheckBox>(dlg.get(), "tagOutputBox");
    QList<QWidget*> targets = {
        dlg.get(), Child<QWidget>(dlg.get(), "workDirEdit"),
        Child<QWidget>(dlg.get(), "openButton"),
        Child<QWidget>(dlg.get(), "runButton"), stop, tag};
    for (QWidget* target : targets) {
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        target->setFocus();
        QTest::keyClick(target, key);
        // The keypad's Enter arrives with this modifier, so each key is tried with and without it.
        QTest::keyClick(target, key, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        QVERIFY2(dlg->isVisible(), qPrintable(target->objectName()));
      }
    }
    // Accepting would leave 1 here. A rejection leaves 0 as well, so for Escape it is the
    // visibility check in the loop that counts.
    QCOMPARE(dlg->result(), 0);
    QCOMPARE(chooserCalls_, 0);  // Enter on "打开" did not press it
    QVERIFY(messages_.isEmpty());
    QVERIFY(stop->isChecked());
    QVERIFY(!tag->isChecked());
    // Other keys still reach the controls.
    tag->setFocus();
    // Space must still toggle the box; a filter that swallowed every key would pass the loop above
    // but fail here.
    QTest::keyClick(tag, Qt::Key_Space);
    QVERIFY(tag->isChecked());
  }

  void aboutBoxOpensFromF1AndTheContextMenuEntry() {
    auto dlg = MakeDialog(QString());
    dlg->show();
    dlg->activateWindow();
    // A window shortcut fires only in the active window, so F1 has to wait until the dialog is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_F1);
    CAboutDlg* about = nullptr;
    // The assignment inside the condition is repeated on each try, so `about` holds the box that
    // was found once the check passes.
    QTRY_VERIFY((about = dlg->findChild<CAboutDlg*>()) != nullptr &&
                about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("关于 Veldra"));
    QCOMPARE(Child<QLabel>(about, "aboutVersion")->text(),
             QStringLiteral("Veldra 1.0 版"));
    QVERIFY(!Child<QLabel>(about, "aboutBlurb")->text().isEmpty());
    auto* ok = Child<QPushButton>(about, "aboutOk");
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    // Once the box is closed and deleted, `about` and `ok` point to nothing and must not be used
    // further down.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(dlg->findChild<CAboutDlg*>() == nullptr);  // deleted on close

    // A right click on the dialog (here on the status line) pops up the
    // context menu with the entry; choosing it opens the About box again.
    QStringList entries;
    // Has to be queued before the event is sent, because the menu runs its own event loop inside
    // sendEvent(). The timer fires in that loop, notes the entries and picks the first, which
    // closes the menu and lets sendEvent() return. If no menu is open, the list stays empty and
    // the comparison below fails.
    QTimer::singleShot(0, [&entries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions()) entries << action->text();
      if (!menu->actions().isEmpty()) {
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
      }
    });
    QWidget* status = Child<QWidget>(dlg.get(), "statusLabel");
    // Sent to the label and not to the dialog, so the test also covers the event's way up to the
    // parent whose actions make the menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2),
                                 status->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(status, &rightClick);
    QCOMPARE(entries, QStringList{QStringLiteral("关于 Veldra(&A)...")});
    QTRY_VERIFY(dlg->findChild<CAboutDlg*>() != nullptr);
    QVERIFY(dlg->isVisible());
  }

  void openScansTheChosenDirectory() {
    auto dlg = MakeDialog(workDir_);
    // The checks follow without any wait, so the scan has to be finished when click() returns.
    Child<QPushButton>(dlg.get(), "openButton")->click();
    QCOMPARE(chooserCalls_, 1);
    QCOMPARE(dlg->classCount(), 2u);
    QCOMPARE(dlg->docTotal(), 3u);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "workDirEdit")->text(),
             workDir_ + QLatin1Char('/'));
    QCOMPARE(Child<QLabel>(dlg.get(), "statusLabel")->text(),
             QStringLiteral("共2个子目录,总共3篇文本"));
    // The output root lies beside the work directory, not inside it.
    QVERIFY(QFileInfo(tmp_->filePath(QStringLiteral("corpus/Split"))).isDir());
    // The path ends with a slash, like the one in the work directory field.
    QCOMPARE(QString::fromStdString(dlg->outputDir()),
             tmp_->filePath(QStringLiteral("corpus/Split/")));
  }

  void openOnAVanishedFolderShowsWhyAndRunsNothing() {
    // This folder is never made, so the dialog gets a path like that of a folder deleted between
    // the choice and the scan.
    const QString gone = tmp_->filePath(QStringLiteral("gone"));
    auto dlg = MakeDialog(gone);
    Child<QPushButton>(dlg.get(), "openButton")->click();
    QCOMPARE(dlg->classCount(), 0u);
    QVERIFY(Child<QLabel>(dlg.get(), "statusLabel")->text().contains(gone));
  }

  void cancelledChoiceLeavesNothingToRun() {
    QString chosen = workDir_;
    auto dlg = std::make_unique<CVeldraDlg>(Bytes(startDir_));
    // Captures `chosen` by reference, unlike MakeDialog(), so that the second click can get a
    // different answer from the first.
    dlg->SetFolderChooser([&chosen](QWidget*) { return chosen; });
    dlg->SetMessageSink([this](const QString& text) { messages_ << text; });
    int runs = 0;
    dlg->SetBatchRunner([&runs](const ScanResult&, const BatchOptions&,
                                const CVeldraDlg::ProgressCallback&,
                                std::string*) {
      ++runs;
      return BatchOutcome::Done;
    });
    auto* open = Child<QPushButton>(dlg.get(), "openButton");
    open->click();
    QCOMPARE(dlg->classCount(), 2u);

    chosen.clear();  // the user cancels the second choice
    // The empty answer has to clear the earlier scan of two classes as well; otherwise the run
    // button would still work on the old folder.
    open->click();
    QCOMPARE(dlg->classCount(), 0u);
    QCOMPARE(dlg->docTotal(), 0u);
    QVERIFY(dlg->classNames().empty());
    QVERIFY(dlg->workDir().empty());
    // The controls keep showing the earlier choice.
    QCOMPARE(Child<QLineEdit>(dlg.get(), "workDirEdit")->text(),
             workDir_ + QLatin1Char('/'));

    Child<QPushButton>(dlg.get(), "runButton")->click();
    QVERIFY(!dlg->IsRunning());
    // Gives a run started by mistake the time to reach the runner before the counter is read.
    QTest::qWait(50);
    QCOMPARE(runs, 0);
    QVERIFY(messages_.isEmpty());
  }

  void runGoesOnAWorkerThreadWithControlsDisabled() {
    // Declared first, so destroyed last: the batch runner refers to it. On an early return the
    // guard goes first and lets the worker finish, then the dialog waits for it, and only then
    // does the runner go.
    HeldRunner held;
    auto dlg = MakeDialog(workDir_);
    HeldRunner::Guard release{&held};
    dlg->SetBatchRunner(
        [&held](const ScanResult& s, const BatchOptions& o,
                const CVeldraDlg::ProgressCallback& p,
                std::string* e) { return held.Run(s, o, p, e); });
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* open = Child<QPushButton>(dlg.get(), "openButton");
    auto* run = Child<QPushButton>(dlg.get(), "runButton");
    auto* stop = Child<QCheckBox>(dlg.get(), "removeStopWordsBox");
    auto* tag = Child<QCheckBox>(dlg.get(), "tagOutputBox");
    auto* status = Child<QLabel>(dlg.get(), "statusLabel");
    auto* bar = Child<QProgressBar>(dlg.get(), "progressBar");
    open->click();
    // Both boxes are turned away from their defaults, so the options the runner recorded can only
    // match if they were read from the controls.
    stop->setChecked(false);
    tag->setChecked(true);
    QVERIFY(!bar->isVisible());

    // The spy is connected before the click, so the signal cannot come too early to be counted.
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    run->click();
    QVERIFY(dlg->IsRunning());
    // The window still handles events and shows the progress.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("1/3")),
                             10000);
    QVERIFY(bar->isVisible());
    // The values come from the runner's single report: 1 document done out of the 3 that the scan
    // counted.
    QCOMPARE(bar->value(), 1);
    QCOMPARE(bar->maximum(), 3);
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from buttons and check boxes.
    for (QWidget* w : {static_cast<QWidget*>(open), static_cast<QWidget*>(run),
                       static_cast<QWidget*>(stop),
                       static_cast<QWidget*>(tag)}) {
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }
    // Neither a second run nor closing the window while this one goes on.
    dlg->OnBnClickedRun();
    // close() returns false when the dialog refuses the close event. Closing now would otherwise
    // leave the worker running behind a hidden window.
    QVERIFY(!dlg->close());
    QVERIFY(dlg->isVisible());

    held.Release(BatchOutcome::Done, std::string());
    QVERIFY(finished.wait(10000));
    QVERIFY(!dlg->IsRunning());
    // The second run was asked for by calling the handler directly, since click() does nothing on
    // a disabled button. A count of 1 shows that the handler itself refused it.
    QCOMPARE(held.calls(), 1);
    // Problems met on the way come with the message.
    QCOMPARE(messages_,
             QStringList{QStringLiteral(
                 "分词完成！\n\n有 1 个问题：\n体育/002.txt: cannot be read")});
    for (QWidget* w : {static_cast<QWidget*>(open), static_cast<QWidget*>(run),
                       static_cast<QWidget*>(stop),
                       static_cast<QWidget*>(tag)}) {
      QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
    QVERIFY(!bar->isVisible());
    // The scan's summary is back in place of the progress text.
    QCOMPARE(status->text(), QStringLiteral("共2个子目录,总共3篇文本"));
    const BatchOptions options = held.options();
    QVERIFY(!options.removeStopWords);
    QVERIFY(options.tagOutput);
    QVERIFY(options.jobs >= 1);
    // The same close() that was refused during the run must succeed now.
    QVERIFY(dlg->close());
  }

  void loadFailureShowsTheCause() {
    auto dlg = MakeDialog(workDir_);
    // Stands in for a run whose data cannot be loaded. The message has to show the fixed headline,
    // then the runner's error text on its own line.
    dlg->SetBatchRunner([](const ScanResult&, const BatchOptions&,
                           const CVeldraDlg::ProgressCallback&,
                           std::string* error) {
      *error = "/x/data/coreDict.dct: cannot be opened";
      return BatchOutcome::DataLoadFailed;
    });
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    dlg->OnBnClickedOpen();
    dlg->OnBnClickedRun();
    QVERIFY(finished.wait(10000));
    QCOMPARE(messages_,
             QStringList{QStringLiteral(
                 "Data目录加载失败！\n/x/data/coreDict.dct: cannot be opened")});
  }

  void aRunEndedByAnExceptionIsReportedAndEnablesTheControls() {
    auto dlg = MakeDialog(workDir_);
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception starts on the worker thread, where it must be caught: one that leaves a thread's
    // function ends the process.
    dlg->SetBatchRunner([](const ScanResult&, const BatchOptions&,
                           const CVeldraDlg::ProgressCallback&,
                           std::string*) -> BatchOutcome {
      throw std::runtime_error("out of memory");
    });
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    dlg->OnBnClickedOpen();
    dlg->OnBnClickedRun();
    QVERIFY(finished.wait(10000));
    QCOMPARE(messages_,
             QStringList{QStringLiteral("分词失败！\nout of memory")});
    // The failure path has to enable the controls as the normal one does, or the user could not
    // try again.
    QVERIFY(Child<QPushButton>(dlg.get(), "runButton")->isEnabled());
  }

  void dataFolderIsFoundBelowTheStartDirectoryFirst() {
    const std::string start = Bytes(startDir_);
    const QString own = startDir_ + QStringLiteral("/data");
    const QString other = tmp_->filePath(QStringLiteral("other"));
    // start/data without coreDict.dct: $VELDRA_DATA, else the program's own.
    QVERIFY(QDir(startDir_).mkdir(QStringLiteral("data")));
    // Cleared first, since the environment the tests are started from may set it.
    qunsetenv("VELDRA_DATA");
    QCOMPARE(QString::fromStdString(ResolveStartDirData(start).dir),
             QString::fromStdString(InstalledDataDir()));
    qputenv("VELDRA_DATA", QFile::encodeName(other));
    // The folder `other` does not exist, so the variable's value is taken as it stands.
    QCOMPARE(QString::fromStdString(ResolveStartDirData(start).dir), other);
    // With coreDict.dct the start directory's data comes first.
    WriteFile(own + QStringLiteral("/coreDict.dct"), "");
    // The file just written is empty, so it is the presence of coreDict.dct that decides and not
    // its content. The variable is still set here, which shows that start/data goes before it.
    QCOMPARE(QString::fromStdString(ResolveStartDirData(start).dir), own);
    // A trailing slash on the start directory must not lead to a doubled one in the result.
    QCOMPARE(QString::fromStdString(ResolveStartDirData(start + "/").dir), own);
    qunsetenv("VELDRA_DATA");
  }

  void endToEndRunWritesTheSplitTree() {
    WriteStartDirData();
    auto dlg = MakeDialog(workDir_);
    dlg->show();
    Child<QPushButton>(dlg.get(), "openButton")->click();
    Child<QCheckBox>(dlg.get(), "tagOutputBox")->setChecked(true);
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    Child<QPushButton>(dlg.get(), "runButton")->click();
    QVERIFY(finished.wait(120000));
    // Warnings would be added to this text, so the exact match also shows that no document caused
    // a problem.
    QCOMPARE(messages_, QStringList{QStringLiteral("分词完成！")});

    const QString split = tmp_->filePath(QStringLiteral("corpus/Split/"));
    QStringList sports = ReadLines(split + QStringLiteral("体育.txt"));
    // The first line holds the number of documents and one line follows for each: 1 + 2 = 3 here,
    // and 1 + 1 = 2 for 财经 below.
    QCOMPARE(sports.size(), 3);
    QCOMPARE(sports[0], QStringLiteral("2"));
    // Segmented and tagged: the word, a slash and its tag.
    const QString word =
        QString::fromLatin1(GuiTestWord()) + QLatin1Char('/');
    // The word went through fromLatin1() like the lines did, so both sides hold one character per
    // GBK byte and can be matched.
    QVERIFY(sports[1].contains(word));
    QVERIFY(sports[2].contains(word));
    QVERIFY(QFileInfo::exists(split + QStringLiteral("体育/001_cla.txt")));
    QVERIFY(QFileInfo::exists(split + QStringLiteral("体育/002_cla.txt")));
    QStringList finance = ReadLines(split + QStringLiteral("财经.txt"));
    QCOMPARE(finance.size(), 2);
    QCOMPARE(finance[0], QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(split + QStringLiteral("财经/a.b_cla.txt")));
    QVERIFY(!QFileInfo::exists(split + QStringLiteral("stray_cla.txt")));
  }

  void endToEndRunReadsAUtf8DocumentAndWritesGbk() {
    // The same text as 001.txt, in UTF-8: detected, segmented alike and
    // written in GBK like every output of the dialog.
    std::string utf8;
    QVERIFY(GbkToUtf8(GuiTestDocument(0), &utf8));
    // Joins 001 and 002 in the same class, so a single run reads both encodings.
    WriteFile(workDir_ + QStringLiteral("/体育/003.txt"), utf8);
    WriteStartDirData();
    auto dlg = MakeDialog(workDir_);
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    dlg->OnBnClickedOpen();
    dlg->OnBnClickedRun();
    QVERIFY(finished.wait(120000));
    QCOMPARE(messages_, QStringList{QStringLiteral("分词完成！")});
    const QString split = tmp_->filePath(QStringLiteral("corpus/Split/体育/"));
    QFile gbk(split + QStringLiteral("001_cla.txt"));
    QFile fromUtf8(split + QStringLiteral("003_cla.txt"));
    QVERIFY(gbk.open(QIODevice::ReadOnly));
    QVERIFY(fromUtf8.open(QIODevice::ReadOnly));
    const QByteArray expected = gbk.readAll();
    // Keeps the comparison below from passing on two empty files.
    QVERIFY(expected.contains(QByteArray::fromStdString(GuiTestWord())));
    QCOMPARE(fromUtf8.readAll(), expected);
  }

  void endToEndRunWithoutDataReportsTheMissingFile() {
    // No data below the start directory and an empty $VELDRA_DATA folder.
    const QString empty = tmp_->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    // Without the variable the lookup would go on to the installed data, and the run might find a
    // dictionary there.
    qputenv("VELDRA_DATA", QFile::encodeName(empty));
    auto dlg = MakeDialog(workDir_);
    QSignalSpy finished(dlg.get(), &CVeldraDlg::RunFinished);
    dlg->OnBnClickedOpen();
    dlg->OnBnClickedRun();
    QVERIFY(finished.wait(60000));
    qunsetenv("VELDRA_DATA");
    // Checked before messages_[0] is read, since indexing an empty list is not allowed.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(QStringLiteral("Data目录加载失败！\n")),
             qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(QStringLiteral("coreDict.dct")),
             qPrintable(messages_[0]));
    // The data is missing, so the run must stop before it writes the first document.
    QVERIFY(!QFileInfo::exists(
        tmp_->filePath(QStringLiteral("corpus/Split/体育/001_cla.txt"))));
  }

  void screenshotRendersTheDialog() {
    auto dlg = MakeDialog(workDir_);
    // Opens the folder without going through the chooser, as the program's --workdir option does
    // below, so both pictures show the same state.
    dlg->OpenWorkDir(Bytes(workDir_));
    const QString file = tmp_->filePath(QStringLiteral("shot.png"));
    std::string error;
    QVERIFY2(SaveScreenshot(dlg.get(), file, &error), error.c_str());
    QImage image(file);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > image.height());

    // The program itself, as the documentation's screenshot is taken.
    const QString fromProgram = tmp_->filePath(QStringLiteral("prog.png"));
    QProcess gui;
    gui.setWorkingDirectory(startDir_);
    // The child process inherits the environment, including the platform plugin that main() chose,
    // so it runs headless whenever the tests do.
    gui.start(QStringLiteral(VELDRA_GUI_BIN),
              {QStringLiteral("--screenshot"), fromProgram,
               QStringLiteral("--workdir"), workDir_});
    QVERIFY(gui.waitForFinished(120000));
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gui.exitCode() == 0, gui.readAllStandardError().constData());
    // Equal sizes show that the program lays out the dialog as the test process does; the pixels
    // are not compared.
    QCOMPARE(QImage(fromProgram).size(), image.size());

    QProcess bad;
    // An unknown option has to end the program with code 2 and not open the window, which would
    // run into the timeout.
    bad.start(QStringLiteral(VELDRA_GUI_BIN), {QStringLiteral("--bogus")});
    QVERIFY(bad.waitForFinished(60000));
    QCOMPARE(bad.exitCode(), 2);
  }
};

}  // namespace veldra

int main(int argc, char** argv) {
  // Headless, with a runtime directory of our own.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Set only when the variable is empty, so the tests can still be watched on a real display. It
    // has to be in place before the application object is built, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  std::string runtimeTemplate =
      (std::filesystem::temp_directory_path() / "veldra-gui-test-XXXXXX")
          .string();
  // mkdtemp replaces the X characters in place and returns a pointer into runtimeTemplate, so that
  // string must stay alive and unchanged until the directory is removed.
  const char* runtimeDir = mkdtemp(runtimeTemplate.data());
  if (runtimeDir != nullptr) qputenv("XDG_RUNTIME_DIR", runtimeDir);
  int rc = 0;
  {
    // The inner block destroys the application before the runtime directory it may still be using
    // is deleted.
    veldra::CVeldraApp app(argc, argv);
    veldra::DlgTest test;
    rc = QTest::qExec(&test, argc, argv);
  }
  if (runtimeDir != nullptr) {
    std::error_code ec;
    // The error_code overload reports a failure without throwing, so trouble while removing the
    // directory does not change the tests' result.
    std::filesystem::remove_all(runtimeDir, ec);
  }
  return rc;
}

#include "veldra_dlg_test.moc"
