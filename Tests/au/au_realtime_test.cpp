// The Audio Unit adapter's real-time path allocates nothing: this test program counts every
// operator new on the thread that renders, while live_process (with the unit's input callback, MIDI
// events and a unit that substitutes its own buffers) runs.
#include <cstdlib>
#include <new>

#include "au_test_support.h"

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace au_test;

struct Case {
  const char* bundle;
  const char* uid;
};

TEST(AuRealTime, RenderingAllocatesNothing) {
  const Case cases[] = {{"GainDelay", ""}, {"Pair", "aumf:PrB2:Velt"}, {"Synth", ""}};
  std::vector<float> l(256, 0.25f), r(256, 0.25f), ol(256), orr(256);
  const float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  const mosk::LiveMidiEvent notes[2] = {{0x90, 60, 100}, {0x80, 60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    auto adapter = loaded(c.bundle, c.uid);
    ASSERT_TRUE(adapter->live_prepare(48000, 256).ok);
    counting = true;
    allocations = 0;
    bool all_rendered = true;
    for (int block = 0; block < 8; ++block)
      all_rendered &= adapter->live_process(in, out, 256, notes, block % 2 ? 1 : 0);
    counting = false;
    EXPECT_TRUE(all_rendered);
    EXPECT_EQ(allocations, 0);
    adapter->live_stop();
  }
}

}  // namespace
