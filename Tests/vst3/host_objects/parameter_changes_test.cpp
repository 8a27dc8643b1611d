// Parameter changes for a process call: the live pool that never allocates, and on-demand queues.
#include <gtest/gtest.h>

#include "vst3/host_objects/param_value_queue.h"
#include "vst3/host_objects/parameter_changes.h"

namespace {

using namespace Steinberg;
using mosk::vst3host::ParameterChanges;
using mosk::vst3host::ParamValueQueue;

struct ChangesHolder {
  explicit ChangesHolder(int pool) : changes(new ParameterChanges(pool)) {}
  ~ChangesHolder() { EXPECT_EQ(changes->release(), 0u); }
  ParameterChanges* changes;
};

TEST(PoolParameterChanges, AcceptsAsManyIdsAsItsPoolAndRefusesTheNext) {
  ChangesHolder holder(2);
  ParameterChanges& changes = *holder.changes;
  int32 index = 99;
  Vst::IParamValueQueue* first = changes.addParameterData(10, index);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(index, 0);
  Vst::IParamValueQueue* second = changes.addParameterData(20, index);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(changes.addParameterData(30, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(changes.addParameterData(10, index), first);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(changes.getParameterCount(), 2);
  EXPECT_EQ(changes.getParameterData(1), second);
  EXPECT_EQ(second->getParameterId(), 20u);
  EXPECT_EQ(changes.getParameterData(2), nullptr);
  EXPECT_EQ(changes.getParameterData(-1), nullptr);
}

TEST(PoolParameterChanges, ReusesItsQueuesAfterClearWithoutTheirOldPoints) {
  ChangesHolder holder(1);
  ParameterChanges& changes = *holder.changes;
  int32 index = 0;
  Vst::IParamValueQueue* queue = changes.addParameterData(5, index);
  ASSERT_NE(queue, nullptr);
  queue->addPoint(0, 0.3, index);
  changes.clear();
  EXPECT_EQ(changes.getParameterCount(), 0);
  Vst::IParamValueQueue* again = changes.addParameterData(6, index);
  EXPECT_EQ(again, queue);
  EXPECT_EQ(again->getParameterId(), 6u);
  EXPECT_EQ(again->getPointCount(), 0);
}

TEST(PoolParameterChanges, PoolQueueKeepsOnePointPerOffsetWithTheLatestValue) {
  ChangesHolder holder(1);
  int32 index = 0;
  Vst::IParamValueQueue* queue = holder.changes->addParameterData(1, index);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->addPoint(0, 0.1, index), kResultOk);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(queue->addPoint(0, 0.9, index), kResultOk);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(queue->addPoint(16, 0.5, index), kResultFalse);
  EXPECT_EQ(index, -1);
  ASSERT_EQ(queue->getPointCount(), 1);
  int32 offset = -1;
  Vst::ParamValue value = -1;
  EXPECT_EQ(queue->getPoint(0, offset, value), kResultOk);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(value, 0.9);
  EXPECT_EQ(queue->getPoint(1, offset, value), kResultFalse);
  EXPECT_EQ(queue->getPoint(-1, offset, value), kResultFalse);
}

TEST(OnDemandParameterChanges, MakesAnUnboundedQueuePerIdThatKeepsEveryPointInOrder) {
  ChangesHolder holder(0);
  ParameterChanges& changes = *holder.changes;
  int32 index = 0;
  Vst::IParamValueQueue* queue = changes.addParameterData(3, index);
  ASSERT_NE(queue, nullptr);
  for (double v : {0.2, 0.4, 0.6}) ASSERT_EQ(queue->addPoint(0, v, index), kResultOk);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(queue->getPointCount(), 3);
  int32 offset = 0;
  Vst::ParamValue value = 0;
  queue->getPoint(2, offset, value);
  EXPECT_EQ(value, 0.6);
  for (Vst::ParamID id = 100; id < 140; ++id) ASSERT_NE(changes.addParameterData(id, index), nullptr);
  EXPECT_EQ(changes.getParameterCount(), 41);
  EXPECT_EQ(changes.addParameterData(3, index), queue);
  // Clearing releases the on-demand queues (AddressSanitizer reports a leak otherwise).
  changes.clear();
  EXPECT_EQ(changes.getParameterCount(), 0);
  ASSERT_NE(changes.addParameterData(3, index), nullptr);
}

TEST(ParamValueQueue, AppendsWithoutSortingWhenUnbounded) {
  auto* queue = new ParamValueQueue(4, 0);
  int32 index = 0;
  queue->addPoint(32, 0.1, index);
  queue->addPoint(8, 0.2, index);
  queue->addPoint(8, 0.3, index);
  EXPECT_EQ(queue->getPointCount(), 3);
  int32 offset = 0;
  Vst::ParamValue value = 0;
  queue->getPoint(0, offset, value);
  EXPECT_EQ(offset, 32);
  EXPECT_EQ(queue->release(), 0u);
}

}  // namespace
