#include "interruption.h"

#include <signal.h>

namespace velt::drive {
namespace {

volatile sig_atomic_t caught = 0;

extern "C" void note_signal(int signal_number) { caught = signal_number; }

}  // namespace

void catch_interruptions() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll returns and the loop looks at the flag
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int interruption() { return caught; }

std::string interrupted_text() { return std::string("interrupted by ") + (caught == SIGINT ? "SIGINT" : "SIGTERM"); }

}  // namespace velt::drive
