// Removal of the batch run's temporary files ("<output>.part", see
// app/file_io.h) when SIGINT, SIGTERM or SIGHUP ends the program: a run
// interrupted at the terminal leaves its finished outputs and no
// half-written ones. The program installs the handlers once; every
// CReplacingFile then registers its temporary path while it is open. The
// handler only unlinks the registered paths (async-signal-safe), then lets
// the signal end the program as it would have, so its exit status still
// says which signal it was.
//
// The registry is the one piece of process-wide state of the application: a
// signal handler can reach nothing else. Thread-safety: the functions are
// safe on any thread; InstallTempFileCleanup belongs before the threads
// that write start.
#ifndef VELDRA_APP_TEMP_FILE_CLEANUP_H_
#define VELDRA_APP_TEMP_FILE_CLEANUP_H_

#include <cstddef>
#include <string>

namespace veldra {

// Installs the handlers (leaving signals that are ignored ignored) with room
// for `files` temporary files open at once. Later calls change nothing.
void InstallTempFileCleanup(size_t files);

// Registers a temporary path before its file is created; the slot to give
// back, or -1 when nothing is installed, every slot is taken or the path is
// too long (the file is then only removed by its owner, as before).
int RegisterTempFile(const std::string& path);

// Gives the slot back once the file is renamed or removed; -1 is ignored.
void UnregisterTempFile(int slot);

}  // namespace veldra

#endif  // VELDRA_APP_TEMP_FILE_CLEANUP_H_
