// CVeldraDlg: the main dialog ("中文分词"). It holds the work directory, the
// status line and the two options, scans the chosen work directory ("打开")
// and runs the batch over it ("执行"). The run goes on a worker thread so the
// window keeps painting and shows how many documents are done; while it runs
// the buttons and check boxes are disabled and the dialog cannot be closed.
// Enter and Escape never close the dialog nor press a button.
//
// The folder chooser, the message boxes and the batch itself can be replaced
// (tests choose a fixture directory, record the messages, or hold a run
// open); by default they are QFileDialog, a window-modal QMessageBox and
// RunBatch.
//
// Thread-safety: a QWidget; every member function is for the GUI thread.
// Destroying the dialog waits for a run under way.
#ifndef VELDRA_APP_GUI_VELDRA_DLG_H_
#define VELDRA_APP_GUI_VELDRA_DLG_H_

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batch.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veldra {

class CVeldraDlg : public QDialog {
  Q_OBJECT

 public:
  // Returns the chosen folder, or an empty string when the user cancels.
  using FolderChooser = std::function<QString(QWidget* parent)>;
  // Shows one message of a run ("分词完成！", "Data目录加载失败！...").
  using MessageSink = std::function<void(const QString& text)>;
  using ProgressCallback = std::function<void(const BatchProgress&)>;
  // Called on the worker thread; RunBatch's signature.
  using BatchRunner =
      std::function<BatchOutcome(const ScanResult&, const BatchOptions&,
                                 const ProgressCallback&, std::string*)>;

  // `startDir` is the directory the program was started in; the data
  // folder is found below it at every run.
  explicit CVeldraDlg(std::string startDir, QWidget* parent = nullptr);
  ~CVeldraDlg() override;

  // An empty function restores the default.
  void SetFolderChooser(FolderChooser chooser);
  void SetMessageSink(MessageSink sink);
  void SetBatchRunner(BatchRunner runner);

  // Scans `dir` as if it had been chosen after pressing "打开".
  void OpenWorkDir(const std::string& dir);

  // "打开": choose a work directory, scan it, show it and the counts.
  void OnBnClickedOpen();
  // "执行": start the batch with the ticked options on a worker thread.
  // Does nothing before a scan that found a class and a document, and
  // nothing while a run is under way.
  void OnBnClickedRun();
  // Opens the About box (window-modal, does not block the caller).
  void OnAbout();

  bool IsRunning() const { return m_worker.joinable(); }
  const std::string& workDir() const { return m_strWorkDir; }
  const std::string& outputDir() const { return m_strOutputDir; }
  const std::string& status() const { return m_strStatus; }
  unsigned classCount() const { return m_nClassCount; }
  unsigned docTotal() const { return m_nDocTotal; }
  const std::vector<std::string>& classNames() const { return m_classNames; }
  QAction* aboutAction() const { return m_aboutAction; }

 signals:
  // Emitted on the GUI thread once a run has ended, after its message.
  void RunFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // true: controls to members; false: members to controls.
  void DoDataExchange(bool saveAndValidate);
  QString BrowseForFolder();
  void ResetScan();
  void ScanClasses(const std::string& chosenDir);
  void ShowMessage(const QString& text, bool failure);
  void SetRunning(bool running);
  // Starts the run on m_worker; throws std::system_error when no thread
  // can be made.
  void StartWorker(BatchRunner runner, ScanResult scan, BatchOptions options);
  void PostProgress(const BatchProgress& progress);  // worker thread
  void ShowProgress();
  // `threw`: the batch ended by an exception, described by `error`.
  void OnRunEnded(BatchOutcome outcome, bool threw, const std::string& error);

  const std::string m_strStartDir;

  // Bound to the controls by DoDataExchange. Paths are file-system bytes;
  // the status line is UTF-8.
  std::string m_strWorkDir;
  std::string m_strStatus;
  int m_bRemoveStopWords = 1;
  int m_bTagOutput = 0;
  // The last scan.
  std::string m_strOutputDir;
  unsigned m_nClassCount = 0;
  unsigned m_nDocTotal = 0;
  std::vector<std::string> m_classNames;
  std::vector<std::string> m_countLines;

  FolderChooser m_chooseFolder;
  MessageSink m_showMessage;
  BatchRunner m_runBatch;

  QLineEdit* m_workDirEdit = nullptr;
  QPushButton* m_openButton = nullptr;
  QPushButton* m_runButton = nullptr;
  QLabel* m_statusLabel = nullptr;
  QProgressBar* m_progressBar = nullptr;
  QCheckBox* m_removeStopWordsBox = nullptr;
  QCheckBox* m_tagOutputBox = nullptr;
  QAction* m_aboutAction = nullptr;

  // The run under way. The worker stores its latest progress here and asks
  // the GUI thread to show it, at most one request pending at a time.
  std::thread m_worker;
  std::atomic<unsigned> m_progressDone{0};
  std::atomic<unsigned> m_progressTotal{0};
  std::atomic<bool> m_progressPending{false};
  // Problems the run reported (documents it could not read or write): the
  // first few are kept to show at the end, the rest only counted.
  std::mutex m_warningsMutex;
  std::vector<std::string> m_warnings;
  size_t m_warningCount = 0;
};

}  // namespace veldra

#endif  // VELDRA_APP_GUI_VELDRA_DLG_H_
