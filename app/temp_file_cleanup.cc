#include "app/temp_file_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace veldra {

namespace {

enum SlotState : int { kFree, kFilling, kReady, kUnlinking };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set once by InstallTempFileCleanup and never freed: the handler may run
// until the very end of the program.
std::atomic<Slot*> g_slots{nullptr};
std::atomic<size_t> g_slotCount{0};

extern "C" void RemoveTempFilesAndDie(int signal) {
  const int savedErrno = errno;
  Slot* slots = g_slots.load();
  const size_t count = g_slotCount.load();
  for (size_t i = 0; slots != nullptr && i < count; ++i) {
    // A slot taken here stays taken: its owner cannot reuse the buffer
    // while unlink reads it.
    int ready = kReady;
    if (slots[i].state.compare_exchange_strong(ready, kUnlinking)) {
      unlink(slots[i].path);
    }
  }
  // SA_RESETHAND put the default action back; the signal, blocked while
  // this handler runs, ends the program as soon as it returns.
  raise(signal);
  errno = savedErrno;
}

}  // namespace

void InstallTempFileCleanup(size_t files) {
  if (g_slots.load() != nullptr || files == 0) return;
  g_slotCount.store(files);
  g_slots.store(std::make_unique<Slot[]>(files).release());
  for (int signal : kSignals) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
      continue;  // started with the signal ignored (nohup...): keep it so
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = RemoveTempFilesAndDie;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

int RegisterTempFile(const std::string& path) {
  Slot* slots = g_slots.load();
  if (slots == nullptr || path.size() >= PATH_MAX) return -1;
  const size_t count = g_slotCount.load();
  for (size_t i = 0; i < count; ++i) {
    int free = kFree;
    if (slots[i].state.compare_exchange_strong(free, kFilling)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].state.store(kReady);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void UnregisterTempFile(int slot) {
  Slot* slots = g_slots.load();
  if (slot < 0 || slots == nullptr ||
      static_cast<size_t>(slot) >= g_slotCount.load()) {
    return;
  }
  int ready = kReady;
  slots[slot].state.compare_exchange_strong(ready, kFree);
}

}  // namespace veldra
