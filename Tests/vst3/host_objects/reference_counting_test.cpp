// Reference counts and interface answers of every host-side object.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "vst3/host_objects/event_list.h"
#include "vst3/host_objects/host_application.h"
#include "vst3/host_objects/host_attribute_list.h"
#include "vst3/host_objects/host_message.h"
#include "vst3/host_objects/live_component_handler.h"
#include "vst3/host_objects/memory_stream.h"
#include "vst3/host_objects/param_edit_ring.h"
#include "vst3/host_objects/param_value_queue.h"
#include "vst3/host_objects/parameter_changes.h"

namespace {

using namespace Steinberg;
using namespace mosk::vst3host;

mosk::vst3host::ParamEditRing g_ring;

struct ObjectCase {
  std::string name;
  std::function<FUnknown*()> make;  // a new object, count 1
  const TUID* own_iid;
  const TUID* foreign_iid;
};

std::vector<ObjectCase> object_cases() {
  return {
      {"HostApplication", [] { return static_cast<Vst::IHostApplication*>(new HostApplication); },
       &Vst::IHostApplication_iid, &Vst::IMessage_iid},
      {"HostMessage",
       [] { return static_cast<Vst::IMessage*>(new HostMessage(new HostAttributeList)); },
       &Vst::IMessage_iid, &Vst::IAttributeList_iid},
      {"HostAttributeList", [] { return static_cast<Vst::IAttributeList*>(new HostAttributeList); },
       &Vst::IAttributeList_iid, &Vst::IMessage_iid},
      {"MemoryStream", [] { return static_cast<IBStream*>(new MemoryStream); }, &IBStream_iid,
       &ISizeableStream_iid},
      {"ParameterChanges", [] { return static_cast<Vst::IParameterChanges*>(new ParameterChanges(4)); },
       &Vst::IParameterChanges_iid, &Vst::IParamValueQueue_iid},
      {"ParamValueQueue", [] { return static_cast<Vst::IParamValueQueue*>(new ParamValueQueue(7, 0)); },
       &Vst::IParamValueQueue_iid, &Vst::IParameterChanges_iid},
      {"EventList", [] { return static_cast<Vst::IEventList*>(new EventList); }, &Vst::IEventList_iid,
       &Vst::IParameterChanges_iid},
      {"LiveComponentHandler",
       [] { return static_cast<Vst::IComponentHandler*>(new mosk::LiveComponentHandler(&g_ring)); },
       &Vst::IComponentHandler_iid, &Vst::IComponentHandler2_iid},
  };
}

class EveryHostObject : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(EveryHostObject, StartsAtCountOneCountsUpAndDownAndDeletesItselfAtZero) {
  FUnknown* object = GetParam().make();
  EXPECT_EQ(object->addRef(), 2u);
  EXPECT_EQ(object->addRef(), 3u);
  EXPECT_EQ(object->release(), 2u);
  EXPECT_EQ(object->release(), 1u);
  // The last release deletes the object; AddressSanitizer reports a leak otherwise.
  EXPECT_EQ(object->release(), 0u);
}

TEST_P(EveryHostObject, AnswersFUnknownAndItsOwnInterfaceWithItselfAndOneMoreReference) {
  FUnknown* object = GetParam().make();
  for (const TUID* iid : {&FUnknown_iid, GetParam().own_iid}) {
    void* answer = nullptr;
    ASSERT_EQ(object->queryInterface(*iid, &answer), kResultOk);
    EXPECT_EQ(static_cast<FUnknown*>(answer), object);
  }
  EXPECT_EQ(object->release(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(object->release(), 0u);
}

TEST_P(EveryHostObject, AnswersAnyOtherInterfaceWithNullAndNoInterface) {
  FUnknown* object = GetParam().make();
  void* answer = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(object->queryInterface(*GetParam().foreign_iid, &answer), kNoInterface);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(object->release(), 0u);
}

TEST_P(EveryHostObject, RefusesANullOutPointerWithoutCountingUp) {
  FUnknown* object = GetParam().make();
  EXPECT_EQ(object->queryInterface(FUnknown_iid, nullptr), kInvalidArgument);
  EXPECT_EQ(object->release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(HostObjects, EveryHostObject, ::testing::ValuesIn(object_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ResultCodes, AreTheValuesThePluginInterfacesDefineForThisPlatform) {
  EXPECT_EQ(kResultOk, 0);
  EXPECT_EQ(kResultTrue, 0);
  EXPECT_EQ(kResultFalse, 1);
  EXPECT_EQ(kInvalidArgument, 2);
  EXPECT_EQ(kNotImplemented, 3);
  EXPECT_EQ(kNoInterface, -1);
}

}  // namespace
