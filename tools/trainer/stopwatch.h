// A monotonic stopwatch for the trainer's progress report. (<chrono> does
// not compile with GBK string literals, so this reads the POSIX clock.)
// Not thread-safe per object.
#ifndef VELDRA_TOOLS_TRAINER_STOPWATCH_H_
#define VELDRA_TOOLS_TRAINER_STOPWATCH_H_

#include <time.h>

namespace veldra {

class Stopwatch {
 public:
  Stopwatch() { start_ = Now(); }
  double Seconds() const { return Now() - start_; }

 private:
  static double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
  }
  double start_;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_STOPWATCH_H_
