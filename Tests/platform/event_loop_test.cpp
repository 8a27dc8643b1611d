// The engine's event loop: timers, descriptor watches, sources removed from inside callbacks (their
// own or another's), and work posted from other threads, run on the default main context exactly as
// the engine's main thread runs it.
#include "platform/event_loop.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace loop = velt::platform;

// A pipe whose ends close with it.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    closeWriter();
    close(read_end);
  }
  void closeWriter() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

// What one case works with: a log of calls, the sources it keeps, two pipes.
struct Scene {
  std::vector<std::string> log;
  std::vector<loop::LoopSource> sources;
  Pipe first;
  Pipe second;
};

struct Case {
  const char* name;
  void (*install)(Scene&);
  // The loop runs until `done` holds, then a while longer to show nothing else is called.
  bool (*done)(const Scene&);
  std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string ready_text(unsigned ready) {
  std::string text;
  if (ready & loop::kIoRead) text += "read ";
  if (ready & loop::kIoWrite) text += "write ";
  if (ready & loop::kIoError) text += "error ";
  return text;
}

// Logs the first readiness report of `fd`, then removes its own watch.
void log_once(Scene& scene, int fd, unsigned flags) {
  const std::size_t index = scene.sources.size();
  scene.sources.push_back(loop::watch_fd(fd, flags, [&scene, index](unsigned ready) {
    scene.log.push_back(ready_text(ready));
    scene.sources[index].remove();
  }));
}

bool logged(const Scene& scene, std::size_t count) { return scene.log.size() >= count; }

const Case kCases[] = {
    {"ATimerRepeatsUntilItRemovesItself",
     [](Scene& s) {
       // The closure's own state is read after the removal: it lives to the end of the dispatch.
       auto word = std::make_shared<std::string>("tick");
       s.sources.push_back(loop::add_timer(std::chrono::milliseconds(1), [&s, word] {
         if (s.log.size() == 2) s.sources[0].remove();
         s.log.push_back(*word);
       }));
     },
     [](const Scene& s) { return logged(s, 3); },
     {"tick", "tick", "tick"}},
    {"AZeroIntervalTimerRunsAsOneMillisecond",
     [](Scene& s) {
       s.sources.push_back(loop::add_timer(std::chrono::milliseconds(0), [&s] {
         s.log.push_back("tick");
         s.sources[0].remove();
       }));
     },
     [](const Scene& s) { return logged(s, 1); },
     {"tick"}},
    {"AReadableDescriptorReportsRead",
     [](Scene& s) {
       ASSERT_EQ(write(s.first.write_end, "x", 1), 1);
       log_once(s, s.first.read_end, loop::kIoRead);
     },
     [](const Scene& s) { return logged(s, 1); },
     {"read "}},
    {"AWritableDescriptorReportsWrite", [](Scene& s) { log_once(s, s.first.write_end, loop::kIoWrite); },
     [](const Scene& s) { return logged(s, 1); }, {"write "}},
    {"AHungUpDescriptorReportsAnError",
     [](Scene& s) {
       s.first.closeWriter();
       log_once(s, s.first.read_end, loop::kIoRead);
     },
     [](const Scene& s) { return logged(s, 1); },
     {"error "}},
    {"ACallbackRemovesAnotherSourceReadyInTheSameDispatch",
     [](Scene& s) {
       // Both descriptors are ready at once; the first watch attached runs first and removes the second.
       ASSERT_EQ(write(s.first.write_end, "x", 1), 1);
       ASSERT_EQ(write(s.second.write_end, "x", 1), 1);
       s.sources.push_back(loop::watch_fd(s.first.read_end, loop::kIoRead, [&s](unsigned) {
         s.log.push_back("first");
         s.sources[1].remove();
         s.sources[0].remove();
       }));
       s.sources.push_back(loop::watch_fd(s.second.read_end, loop::kIoRead, [&s](unsigned) {
         s.log.push_back("second");
       }));
     },
     [](const Scene& s) { return logged(s, 1); },
     {"first"}},
    {"ACallbackReplacesAnotherSourceByAssigningItsHandle",
     [](Scene& s) {
       // The old watch would report the second pipe, which the first callback makes readable.
       s.sources.resize(2);
       s.sources[1] = loop::watch_fd(s.second.read_end, loop::kIoRead, [&s](unsigned) { s.log.push_back("old"); });
       ASSERT_EQ(write(s.first.write_end, "x", 1), 1);
       s.sources[0] = loop::watch_fd(s.first.read_end, loop::kIoRead, [&s](unsigned) {
         s.sources[0].remove();
         ASSERT_EQ(write(s.second.write_end, "x", 1), 1);
         s.sources[1] = loop::add_timer(std::chrono::milliseconds(1), [&s] {
           s.log.push_back("new");
           s.sources[1].remove();
         });
       });
     },
     [](const Scene& s) { return logged(s, 1); },
     {"new"}},
    {"ADroppedHandleNeverFires",
     [](Scene& s) {
       { auto dropped = loop::add_timer(std::chrono::milliseconds(1), [&s] { s.log.push_back("dropped"); }); }
       ASSERT_EQ(write(s.first.write_end, "x", 1), 1);
       { auto dropped = loop::watch_fd(s.first.read_end, loop::kIoRead, [&s](unsigned) { s.log.push_back("dropped"); }); }
     },
     [](const Scene&) { return true; },
     {}},
};

class EventLoop : public testing::TestWithParam<Case> {
 protected:
  // Runs the default context until `done` holds, for a bounded number of dispatches.
  static bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
    return done();
  }
  // Long enough for any 1 ms timer still installed to have fired several times.
  static void runAWhile() {
    int witness_calls = 0;
    auto witness = loop::add_timer(std::chrono::milliseconds(1), [&] { ++witness_calls; });
    runUntil([&] { return witness_calls >= 5; });
  }
};

TEST_P(EventLoop, CallsExactlyWhatIsInstalled) {
  const Case& c = GetParam();
  Scene scene;
  c.install(scene);
  ASSERT_TRUE(runUntil([&] { return c.done(scene); }));
  runAWhile();
  EXPECT_EQ(scene.log, c.expected);
  for (const auto& source : scene.sources) EXPECT_FALSE(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLoop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(EventLoopHandle, SaysWhetherItsSourceIsStillInstalled) {
  loop::LoopSource empty;
  EXPECT_FALSE(empty);
  loop::LoopSource timer = loop::add_timer(std::chrono::milliseconds(1000), [] {});
  EXPECT_TRUE(timer);
  loop::LoopSource moved = std::move(timer);
  EXPECT_FALSE(timer);
  EXPECT_TRUE(moved);
  moved.remove();
  EXPECT_FALSE(moved);
  moved.remove();
}

TEST(EventLoopPosting, WorkFromOtherThreadsRunsOnTheMainThreadInPostingOrder) {
  constexpr int kPerThread = 2000;
  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<int> seen_a, seen_b;
  bool all_on_main = true;
  auto poster = [&](std::vector<int>& seen) {
    return std::thread([&] {
      for (int i = 0; i < kPerThread; ++i) {
        loop::post_to_main([&, i] {
          all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
          seen.push_back(i);
        });
      }
    });
  };
  std::thread a = poster(seen_a);
  std::thread b = poster(seen_b);
  // Work posted on the main thread itself runs later, never inside post_to_main.
  bool from_main = false;
  loop::post_to_main([&] { from_main = true; });
  EXPECT_FALSE(from_main);
  a.join();
  b.join();
  for (int i = 0; i < 100000 && (seen_a.size() < kPerThread || seen_b.size() < kPerThread || !from_main); ++i) {
    g_main_context_iteration(nullptr, TRUE);
  }
  EXPECT_TRUE(from_main);
  EXPECT_TRUE(all_on_main);
  std::vector<int> in_order(kPerThread);
  for (int i = 0; i < kPerThread; ++i) in_order[i] = i;
  EXPECT_EQ(seen_a, in_order);
  EXPECT_EQ(seen_b, in_order);
}

}  // namespace
