// The objects that carry edits and notes to the processor: the edit ring, the event list and the
// controller's component handler.
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "vst3/host_objects/event_list.h"
#include "vst3/host_objects/live_component_handler.h"
#include "vst3/host_objects/param_edit_ring.h"

namespace {

using namespace Steinberg;
using mosk::vst3host::EventList;
using mosk::vst3host::ParamEditRing;

TEST(ParamEditRing, DropsThe1025thPushAndDeliversTheFirst1024InOrder) {
  auto ring = std::make_unique<ParamEditRing>();
  for (std::uint32_t i = 0; i < 1024; ++i) ASSERT_TRUE(ring->push(i, i / 1024.0));
  EXPECT_FALSE(ring->push(5000, 1.0));
  EXPECT_EQ(ring->pushed(), 1024u);
  ParamEditRing::Entry entry;
  for (std::uint32_t i = 0; i < 1024; ++i) {
    ASSERT_TRUE(ring->pop(entry));
    EXPECT_EQ(entry.id, i);
    EXPECT_EQ(entry.value, i / 1024.0);
  }
  EXPECT_FALSE(ring->pop(entry));
  EXPECT_EQ(ring->popped(), 1024u);
}

TEST(ParamEditRing, WrapsAroundItsSlotsAsTheCountersGrow) {
  auto ring = std::make_unique<ParamEditRing>();
  ParamEditRing::Entry entry;
  for (std::uint32_t round = 0; round < 3000; ++round) {
    ASSERT_TRUE(ring->push(round, 0.5));
    ASSERT_TRUE(ring->push(round + 1, 0.25));
    ASSERT_TRUE(ring->pop(entry));
    EXPECT_EQ(entry.id, round);
    ASSERT_TRUE(ring->pop(entry));
    EXPECT_EQ(entry.id, round + 1);
  }
  EXPECT_EQ(ring->pushed(), 6000u);
}

TEST(ParamEditRing, DeliversEveryEditAcrossThreadsInOrder) {
  auto ring = std::make_unique<ParamEditRing>();
  constexpr std::uint32_t kEdits = 200000;
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kEdits;) {
      if (ring->push(i, static_cast<double>(i))) ++i;
    }
  });
  std::uint32_t expected = 0;
  ParamEditRing::Entry entry;
  while (expected < kEdits) {
    if (ring->pop(entry)) {
      ASSERT_EQ(entry.id, expected);
      ASSERT_EQ(entry.value, static_cast<double>(expected));
      ++expected;
    }
  }
  producer.join();
}

TEST(LiveComponentHandler, PushesPerformedEditsIntoTheRingAndAcceptsThemWhenFull) {
  auto ring = std::make_unique<ParamEditRing>();
  auto* handler = new mosk::LiveComponentHandler(ring.get());
  EXPECT_EQ(handler->beginEdit(3), kResultOk);
  EXPECT_EQ(handler->performEdit(3, 0.75), kResultOk);
  EXPECT_EQ(handler->endEdit(3), kResultOk);
  ParamEditRing::Entry entry;
  ASSERT_TRUE(ring->pop(entry));
  EXPECT_EQ(entry.id, 3u);
  EXPECT_EQ(entry.value, 0.75);
  for (int i = 0; i < 1024; ++i) ring->push(1, 0.0);
  EXPECT_EQ(handler->performEdit(9, 1.0), kResultOk);  // dropped, still accepted
  EXPECT_EQ(ring->pushed() - ring->popped(), 1024u);
  EXPECT_EQ(handler->release(), 0u);
}

TEST(LiveComponentHandler, MarksALatencyChangeOnlyForTheLatencyFlagAndClearsTheMarkWhenTaken) {
  auto ring = std::make_unique<ParamEditRing>();
  auto* handler = new mosk::LiveComponentHandler(ring.get());
  struct Case {
    int32 flags;
    bool marks;
  };
  for (const Case& c : {Case{Vst::kLatencyChanged | Vst::kReloadComponent, true}, Case{Vst::kReloadComponent, false},
                        Case{Vst::kLatencyChanged, true}, Case{Vst::kParamValuesChanged, false}}) {
    EXPECT_EQ(handler->restartComponent(c.flags), kResultOk);
    EXPECT_EQ(handler->take_latency_changed(), c.marks) << c.flags;
    EXPECT_FALSE(handler->take_latency_changed());
  }
  EXPECT_EQ(handler->release(), 0u);
}

Vst::Event note_on(int16 pitch) {
  Vst::Event e{};
  e.type = Vst::Event::kNoteOnEvent;
  e.noteOn.pitch = pitch;
  return e;
}

TEST(EventList, KeepsCopiesInOrderAndAnswersOutOfRangeIndexes) {
  auto* list = new EventList;
  for (int16 pitch : {60, 64, 67}) {
    Vst::Event e = note_on(pitch);
    EXPECT_EQ(list->addEvent(e), kResultOk);
  }
  EXPECT_EQ(list->getEventCount(), 3);
  Vst::Event out{};
  EXPECT_EQ(list->getEvent(1, out), kResultOk);
  EXPECT_EQ(out.noteOn.pitch, 64);
  EXPECT_EQ(list->getEvent(3, out), kResultFalse);
  EXPECT_EQ(list->getEvent(-1, out), kResultFalse);
  list->clear_RT();
  EXPECT_EQ(list->getEventCount(), 0);
  EXPECT_EQ(list->release(), 0u);
}

TEST(EventList, FillsItsReservedRoomWithoutGrowingAndRefusesBeyondIt) {
  auto* list = new EventList;
  list->reserve(2);
  EXPECT_TRUE(list->add_reserved_RT(note_on(1)));
  EXPECT_TRUE(list->add_reserved_RT(note_on(2)));
  EXPECT_FALSE(list->add_reserved_RT(note_on(3)));
  EXPECT_EQ(list->getEventCount(), 2);
  list->clear_RT();
  EXPECT_TRUE(list->add_reserved_RT(note_on(4)));
  EXPECT_EQ(list->release(), 0u);
}

}  // namespace
