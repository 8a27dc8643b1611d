#include "live_app.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "diagnostics.h"
#include "unique_fd.h"

namespace velt::app {
namespace {

constexpr auto kConnectInterval = std::chrono::seconds(2);
constexpr auto kEngineRetry = std::chrono::seconds(2);  // an engine that cannot start is tried again after this
constexpr int kTickMs = 50;
constexpr auto kHangLimit = std::chrono::seconds(1);  // periods unanswered this long: the engine hangs

}  // namespace

LiveApp::LiveApp(std::filesystem::path folder, std::vector<LiveChain> chains)
    : folder_(std::move(folder)), chains_(std::move(chains)), mover_(folder_ / "moved-connections.json") {}

LiveApp::~LiveApp() { shut_down(); }

bool LiveApp::chains_have_plugins() const {
  for (const LiveChain& chain : chains_)
    if (!chain.plugins.empty()) return true;
  return false;
}

int LiveApp::run() {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  const UniqueFd signals(::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));
  diagnose("Velt started with " + std::to_string(chains_.size()) + " chain(s); data folder " + folder_.string());
  for (;;) {
    if (!jack_ && Clock::now() >= next_connect_) try_connect();
    if (jack_ && jack_->server_gone()) lose_server();
    if (jack_) {
      follow_buffer_size();
      keep_engine();
      if (jack_ && jack_->take_graph_change()) mover_.take(*jack_, chains_);
      if (engine_) {
        engine_->chain().poll_events();
        jack_->set_latency(engine_->latency_frames());
      }
    }
    report_state();
    pollfd ready{signals.get(), POLLIN, 0};
    if (::poll(&ready, 1, kTickMs) > 0) {
      signalfd_siginfo info{};
      if (::read(signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        diagnose(std::string("quitting on ") + (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM"));
        break;
      }
    }
  }
  shut_down();
  diagnose("Velt ended");
  return 0;
}

void LiveApp::try_connect() {
  next_connect_ = Clock::now() + kConnectInterval;
  std::vector<std::uint32_t> sources;
  std::vector<std::string> names;
  for (const LiveChain& chain : chains_) {
    sources.push_back(chain.source);
    names.push_back(chain.input);
  }
  auto opened = JackClient::open(period_, sources, names);
  if (!opened) {
    if (problem_ != opened.error()) diagnose(opened.error() + "; trying again every 2 s");
    problem_ = opened.error();
    return;
  }
  jack_ = std::move(*opened);
  problem_.clear();
  diagnose("connected to the JACK server: " + std::to_string(jack_->rate()) + " Hz, " +
           std::to_string(jack_->buffer_size()) + " frames");
  mover_.restore_recorded(jack_->handle());
  if (engine_ && engine_->frames() == jack_->buffer_size() && engine_->rate() == jack_->rate())
    period_.attach(engine_->block(), engine_->frames(), engine_->rate());
}

void LiveApp::lose_server() {
  diagnose("the JACK server went away; the chains are kept, and Velt connects again when it is back");
  period_.detach();
  jack_.reset();  // the moved connections went with the server; their record stays for the next one
  problem_ = "the JACK server went away";
  next_connect_ = Clock::now() + kConnectInterval;
}

void LiveApp::follow_buffer_size() {
  if (!jack_->take_buffer_size_change() || !engine_) return;
  const std::uint32_t frames = jack_->buffer_size(), rate = jack_->rate();
  if (engine_->frames() == frames && engine_->rate() == rate) return;
  diagnose("the buffer size is now " + std::to_string(frames) + " frames: preparing the engine again");
  period_.detach();
  if (auto prepared = engine_->prepare(rate, frames, ++generation_); !prepared) {
    stop_engine("the engine could not be prepared again: " + prepared.error());
    return;
  }
  period_.attach(engine_->block(), frames, rate);
  diagnose("engine prepared for " + std::to_string(frames) + " frames");
}

void LiveApp::keep_engine() {
  if (engine_ && !engine_->alive()) {
    // The plug-in the engine died of (a fault, or the hang it was ended for) is held back from now on.
    std::optional<std::pair<int, std::string>> culprit = engine_->faulted_slot();
    if (!culprit && hung_slot_) culprit = std::pair{*hung_slot_, std::string("a hang on the audio thread")};
    hung_slot_.reset();
    if (culprit) {
      quarantined_.insert(culprit->first);
      diagnose("plug-in " + std::to_string(culprit->first) + " Quarantined: the engine died of " + culprit->second +
               " in it; it stays bypassed");
    }
    stop_engine("the engine " + engine_->ending());
  }
  if (engine_ || !chains_have_plugins() || Clock::now() < next_engine_start_) return;
  // An engine that ended is replaced at once; one that could not start is tried again later.
  auto started = LiveEngine::start(chains_, jack_->rate(), jack_->buffer_size(), ++generation_, quarantined_);
  if (!started) {
    next_engine_start_ = Clock::now() + kEngineRetry;
    diagnose("the engine could not start: " + started.error() + "; trying again in 2 s");
    problem_ = "the engine could not start";
    return;
  }
  engine_.emplace(std::move(*started));
  problem_.clear();
  period_.attach(engine_->block(), engine_->frames(), engine_->rate());
  jack_->set_latency(engine_->latency_frames());
  diagnose("engine running with " + std::to_string(engine_->chain().slots().size()) + " plug-in(s), latency " +
           std::to_string(engine_->latency_frames()) + " frames");
}

void LiveApp::stop_engine(const std::string& why) {
  diagnose(why + "; playing the original sound");
  problem_ = why;
  period_.detach();
  engine_.reset();
}

void LiveApp::report_state() {
  const PeriodCounts now = period_.counts();
  const bool ran = now.periods != last_counts_.periods;
  const bool dry = now.dry != last_counts_.dry, processed = now.processed != last_counts_.processed;
  const bool missed = now.missed != last_counts_.missed;
  watch_for_hang(now);
  if (missed)
    diagnose(std::to_string(now.missed - last_counts_.missed) + " period(s) missed the engine's deadline (" +
             std::to_string(now.missed) + " in all)");
  last_counts_ = now;
  if (!jack_) return say_state("Not Processing", problem_.empty() ? "no JACK server" : problem_);
  if (!chains_have_plugins()) return say_state("Not Processing", "no chain holds a plug-in");
  if (!ran) return;
  if (!engine_) return say_state("Using Original Audio", problem_.empty() ? "the engine is starting" : problem_);
  if (missed) return say_state("Using Original Audio", "the engine did not answer in time");
  if (dry && !processed) return say_state("Using Original Audio", "the engine is getting ready");
  if (processed) say_state("Processing", "");
}

void LiveApp::watch_for_hang(const PeriodCounts& now) {
  const std::uint64_t answered = now.periods - now.missed, answered_before = last_counts_.periods - last_counts_.missed;
  // Progress, no periods at all (a server that stalled) or no engine to wait for reset the clock.
  if (!engine_ || !period_.attached() || answered != answered_before || now.periods == last_counts_.periods) {
    last_answer_ = Clock::now();
    return;
  }
  if (Clock::now() - last_answer_ < kHangLimit) return;
  diagnose("the engine left every period unanswered for a second: ending it (pid " +
           std::to_string(engine_->chain().engine().pid()) + ")");
  hung_slot_ = engine_->audio_slot();
  ::kill(engine_->chain().engine().pid(), SIGKILL);
  last_answer_ = Clock::now();
}

void LiveApp::say_state(const std::string& state, const std::string& problem) {
  const std::string line = problem.empty() ? state : state + " (" + problem + ")";
  if (line == said_) return;
  said_ = line;
  diagnose("state: " + line);
}

void LiveApp::shut_down() {
  period_.detach();
  if (jack_) {
    jack_->deactivate();
    mover_.restore(jack_->handle());
    jack_.reset();
  }
  if (engine_) {
    // The end of its channel ends the engine; one that hangs in a plug-in is not waited for long.
    client::EngineProcess& process = engine_->chain().engine();
    process.close_channel();
    if (!process.wait_exit(std::chrono::seconds(2))) {
      diagnose("the engine did not end within 2 s of its channel closing: ending it");
      ::kill(process.pid(), SIGKILL);
    }
    engine_.reset();
  }
}

}  // namespace velt::app
