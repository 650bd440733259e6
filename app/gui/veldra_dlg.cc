#include "app/gui/veldra_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include "app/data_dir.h"
#include "app/file_io.h"
#include "app/gui/about_dlg.h"
#include "app/gui/app_icon.h"

namespace veldra {

namespace {

constexpr size_t kWarningsShown = 10;

// A count as a progress bar value (the bar takes an int).
int BarValue(unsigned count) {
  return static_cast<int>(
      std::min<unsigned>(count, std::numeric_limits<int>::max()));
}

bool IsEnterOrEscape(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_Escape;
}

QPushButton* MakeButton(const QString& text, const char* name,
                        QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // A dialog makes its push buttons auto-default, so Enter would press the
  // one with the focus.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

CVeldraDlg::CVeldraDlg(std::string startDir, QWidget* parent)
    : QDialog(parent), m_strStartDir(std::move(startDir)) {
  setObjectName(QStringLiteral("veldraDialog"));
  setWindowTitle(QStringLiteral("中文分词"));
  setWindowIcon(MakeAppIcon());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  auto* workDirLabel = new QLabel(QStringLiteral("工作目录："), this);
  workDirLabel->setObjectName(QStringLiteral("workDirLabel"));
  m_workDirEdit = new QLineEdit(this);
  m_workDirEdit->setObjectName(QStringLiteral("workDirEdit"));
  m_workDirEdit->setReadOnly(true);  // changes only through "打开"
  m_workDirEdit->setMinimumWidth(
      m_workDirEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 44);
  workDirLabel->setBuddy(m_workDirEdit);
  m_openButton = MakeButton(QStringLiteral("打开"), "openButton", this);
  m_runButton = MakeButton(QStringLiteral("执行"), "runButton", this);

  m_statusLabel = new QLabel(this);
  m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
  // A long status (an error naming a path) must not widen the dialog.
  m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  m_progressBar = new QProgressBar(this);
  m_progressBar->setObjectName(QStringLiteral("progressBar"));
  m_progressBar->setFormat(QStringLiteral("%v/%m"));
  QSizePolicy barPolicy = m_progressBar->sizePolicy();
  barPolicy.setRetainSizeWhenHidden(true);  // the dialog keeps its size
  m_progressBar->setSizePolicy(barPolicy);
  m_progressBar->hide();

  m_removeStopWordsBox = new QCheckBox(QStringLiteral("去除停用词"), this);
  m_removeStopWordsBox->setObjectName(QStringLiteral("removeStopWordsBox"));
  m_tagOutputBox = new QCheckBox(QStringLiteral("带词性标注"), this);
  m_tagOutputBox->setObjectName(QStringLiteral("tagOutputBox"));

  auto* top = new QHBoxLayout;
  top->addWidget(workDirLabel);
  top->addWidget(m_workDirEdit, 1);
  top->addWidget(m_openButton);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_removeStopWordsBox);
  bottom->addSpacing(24);
  bottom->addWidget(m_tagOutputBox);
  bottom->addStretch(1);
  bottom->addWidget(m_runButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_statusLabel);
  layout->addWidget(m_progressBar);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(m_workDirEdit, m_openButton);
  setTabOrder(m_openButton, m_runButton);
  setTabOrder(m_runButton, m_removeStopWordsBox);
  setTabOrder(m_removeStopWordsBox, m_tagOutputBox);

  // Linux window managers offer no system menu to extend: the About entry
  // is the dialog's context menu (right click anywhere but the edit field)
  // and F1.
  m_aboutAction = new QAction(QStringLiteral("关于 Veldra(&A)..."), this);
  m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
  m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
  m_aboutAction->setShortcutContext(Qt::WindowShortcut);
  addAction(m_aboutAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(m_openButton, &QPushButton::clicked, this,
          &CVeldraDlg::OnBnClickedOpen);
  connect(m_runButton, &QPushButton::clicked, this,
          &CVeldraDlg::OnBnClickedRun);
  connect(m_aboutAction, &QAction::triggered, this, &CVeldraDlg::OnAbout);

  // Enter and Escape are swallowed before any control sees them.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  DoDataExchange(false);
  // The focus starts on "打开", the first thing to do; on the read-only
  // field it would only highlight the path.
  m_openButton->setFocus();
}

CVeldraDlg::~CVeldraDlg() {
  // The dialog refuses to close during a run; this only waits when the
  // owner destroys it anyway (the program is being torn down).
  if (m_worker.joinable()) m_worker.join();
}

void CVeldraDlg::SetFolderChooser(FolderChooser chooser) {
  m_chooseFolder = std::move(chooser);
}

void CVeldraDlg::SetMessageSink(MessageSink sink) {
  m_showMessage = std::move(sink);
}

void CVeldraDlg::SetBatchRunner(BatchRunner runner) {
  m_runBatch = std::move(runner);
}

void CVeldraDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    // The edit field is read-only and the status line display-only: only
    // the check boxes can have changed.
    m_bRemoveStopWords = m_removeStopWordsBox->isChecked() ? 1 : 0;
    m_bTagOutput = m_tagOutputBox->isChecked() ? 1 : 0;
    return;
  }
  m_workDirEdit->setText(QFile::decodeName(QByteArray::fromStdString(m_strWorkDir)));
  m_statusLabel->setText(QString::fromStdString(m_strStatus));
  m_statusLabel->setToolTip(m_statusLabel->text());
  m_removeStopWordsBox->setChecked(m_bRemoveStopWords == 1);
  m_tagOutputBox->setChecked(m_bTagOutput == 1);
}

QString CVeldraDlg::BrowseForFolder() {
  if (m_chooseFolder) return m_chooseFolder(this);
  const std::string& from =
      m_strWorkDir.empty() ? m_strStartDir : m_strWorkDir;
  return QFileDialog::getExistingDirectory(
      this, QStringLiteral("请选择一个目录："),
      QFile::decodeName(QByteArray::fromStdString(from)),
      QFileDialog::ShowDirsOnly);
}

void CVeldraDlg::ResetScan() {
  m_nClassCount = 0;
  m_nDocTotal = 0;
  m_classNames.clear();
  m_countLines.clear();
}

void CVeldraDlg::OnBnClickedOpen() {
  if (IsRunning()) return;
  ResetScan();
  QString chosen = BrowseForFolder();
  // A cancelled choice empties the work directory but leaves the controls
  // as they were; with the counts at 0 "执行" does nothing.
  m_strWorkDir = QFile::encodeName(chosen).toStdString();
  if (m_strWorkDir.empty()) return;
  ScanClasses(m_strWorkDir);
}

void CVeldraDlg::OpenWorkDir(const std::string& dir) {
  if (IsRunning()) return;
  ResetScan();
  m_strWorkDir = dir;
  if (m_strWorkDir.empty()) return;
  ScanClasses(m_strWorkDir);
}

void CVeldraDlg::ScanClasses(const std::string& chosenDir) {
  ScanResult scan;
  std::string error;
  if (ScanWorkDir(chosenDir, &scan, &error)) {
    // Choosing a work directory makes its output root, as it always has; a
    // root that cannot be made is reported when the run starts.
    std::string ignored;
    MakeDirectory(scan.outputDir, &ignored);
    m_strWorkDir = scan.workDir;
    m_strOutputDir = scan.outputDir;
    m_nClassCount = scan.classCount;
    m_nDocTotal = scan.docTotal;
    m_classNames = std::move(scan.classNames);
    m_countLines = std::move(scan.countLines);
    m_strStatus = scan.status;
  } else {
    // A folder that vanished or cannot be read: nothing to run, and the
    // status line says why.
    ResetScan();
    m_strOutputDir.clear();
    m_strStatus = error;
  }
  m_progressBar->setRange(0, BarValue(m_nDocTotal));
  m_progressBar->setValue(0);
  DoDataExchange(false);
}

void CVeldraDlg::OnBnClickedRun() {
  if (IsRunning()) return;
  DoDataExchange(true);
  const bool removeStop = m_bRemoveStopWords == 1;
  const bool tagOutput = m_bTagOutput == 1;
  if (m_nClassCount == 0 || m_nDocTotal == 0) return;

  ScanResult scan;
  scan.workDir = m_strWorkDir;
  scan.outputDir = m_strOutputDir;
  scan.classCount = m_nClassCount;
  scan.docTotal = m_nDocTotal;
  scan.classNames = m_classNames;
  scan.countLines = m_countLines;
  scan.status = m_strStatus;

  BatchOptions options;
  options.removeStopWords = removeStop;
  options.tagOutput = tagOutput;
  options.dataDir = ResolveStartDirData(m_strStartDir).dir;  // looked up afresh each run
  options.jobs = std::max(1, QThread::idealThreadCount());
  // Each document is read as detected; the outputs stay GBK.
  options.encoding = TextEncoding::Gbk;
  options.detectEncoding = true;

  BatchRunner runner = m_runBatch;
  if (!runner) runner = RunBatch;

  m_progressDone = 0;
  m_progressTotal = m_nDocTotal;
  m_progressPending = false;
  {
    std::lock_guard<std::mutex> lock(m_warningsMutex);
    m_warnings.clear();
    m_warningCount = 0;
  }
  SetRunning(true);
  try {
    StartWorker(std::move(runner), std::move(scan), std::move(options));
  } catch (const std::system_error& e) {
    // No thread to run on: nothing was started.
    SetRunning(false);
    ShowMessage(QStringLiteral("分词失败！\n") + QString::fromUtf8(e.what()),
                true);
    return;
  }
  ShowProgress();  // 0 of the total until the first document is done
}

void CVeldraDlg::StartWorker(BatchRunner runner, ScanResult scan,
                             BatchOptions options) {
  m_worker = std::thread([this, runner = std::move(runner),
                          scan = std::move(scan),
                          options = std::move(options)] {
    std::string error;
    BatchOutcome outcome = BatchOutcome::Done;
    bool threw = false;
    try {
      outcome = runner(
          scan, options,
          [this](const BatchProgress& progress) { PostProgress(progress); },
          &error);
    } catch (const std::exception& e) {
      // Nothing may escape a thread; the user hears of it like any failure.
      threw = true;
      error = e.what();
    } catch (...) {
      threw = true;
      error = "unknown error";
    }
    QMetaObject::invokeMethod(
        this,
        [this, outcome, threw, error = std::move(error)] {
          OnRunEnded(outcome, threw, error);
        },
        Qt::QueuedConnection);
  });
}

void CVeldraDlg::PostProgress(const BatchProgress& progress) {
  m_progressDone = progress.documentsDone;
  if (progress.documentsTotal != 0) m_progressTotal = progress.documentsTotal;
  if (!progress.warnings.empty()) {
    std::lock_guard<std::mutex> lock(m_warningsMutex);
    for (const std::string& warning : progress.warnings) {
      if (m_warnings.size() < kWarningsShown) m_warnings.push_back(warning);
    }
    m_warningCount += progress.warnings.size();
  }
  if (!m_progressPending.exchange(true)) {
    QMetaObject::invokeMethod(this, &CVeldraDlg::ShowProgress,
                              Qt::QueuedConnection);
  }
}

void CVeldraDlg::ShowProgress() {
  // Cleared before reading, so a store that races with this call posts a
  // new request and is shown too.
  m_progressPending = false;
  if (!IsRunning()) return;
  const unsigned total = m_progressTotal;
  const unsigned done = std::min(m_progressDone.load(), total);
  m_progressBar->setRange(0, BarValue(total));
  m_progressBar->setValue(BarValue(done));
  m_statusLabel->setText(QStringLiteral("正在分词：已完成 %1/%2 篇文本")
                             .arg(done)
                             .arg(total));
}

void CVeldraDlg::SetRunning(bool running) {
  m_openButton->setEnabled(!running);
  m_runButton->setEnabled(!running);
  m_removeStopWordsBox->setEnabled(!running);
  m_tagOutputBox->setEnabled(!running);
  m_progressBar->setVisible(running);
}

void CVeldraDlg::OnRunEnded(BatchOutcome outcome, bool threw,
                            const std::string& error) {
  if (m_worker.joinable()) m_worker.join();
  SetRunning(false);
  DoDataExchange(false);  // the status line shows the scan again
  if (threw) {
    ShowMessage(QStringLiteral("分词失败！\n") + QString::fromStdString(error),
                true);
    emit RunFinished();
    return;
  }
  switch (outcome) {
    case BatchOutcome::Done: {
      // Documents that could not be read or written do not stop the run,
      // but they are not passed over in silence either.
      QString text = QStringLiteral("分词完成！");
      std::vector<std::string> shown;
      size_t count = 0;
      {
        std::lock_guard<std::mutex> lock(m_warningsMutex);
        shown = m_warnings;
        count = m_warningCount;
      }
      if (count != 0) {
        text += QStringLiteral("\n\n有 %1 个问题：").arg(count);
        for (const std::string& warning : shown) {
          text += QLatin1Char('\n') + QString::fromStdString(warning);
        }
        if (count > shown.size()) text += QStringLiteral("\n……");
      }
      ShowMessage(text, count != 0);
      break;
    }
    case BatchOutcome::DataLoadFailed:
      ShowMessage(QStringLiteral("Data目录加载失败！\n") +
                      QString::fromStdString(error),
                  true);
      break;
    case BatchOutcome::NoOutputFolder:
    case BatchOutcome::NoWordList:  // the dialog's runs are not adaptive
      ShowMessage(QStringLiteral("分词失败！\n") +
                      QString::fromStdString(error),
                  true);
      break;
    case BatchOutcome::NothingToDo:
      break;
  }
  emit RunFinished();
}

void CVeldraDlg::ShowMessage(const QString& text, bool failure) {
  if (m_showMessage) {
    m_showMessage(text);
    return;
  }
  QString caption = QCoreApplication::applicationName();
  if (caption.isEmpty()) caption = QStringLiteral("Veldra");
  auto* box = new QMessageBox(
      failure ? QMessageBox::Warning : QMessageBox::Information, caption,
      text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void CVeldraDlg::OnAbout() {
  auto* about = new CAboutDlg(this);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->open();
}

bool CVeldraDlg::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterOrEscape(event)) return true;
  return QDialog::eventFilter(watched, event);
}

void CVeldraDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEscape(event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVeldraDlg::closeEvent(QCloseEvent* event) {
  // RunBatch cannot be cancelled; closing now would cut files off midway.
  if (IsRunning()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace veldra
