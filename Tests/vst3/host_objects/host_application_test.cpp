// The host context: its name and the objects it makes on the plug-in's request.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "vst3/host_objects/host_application.h"

namespace {

using namespace Steinberg;
using mosk::vst3host::HostApplication;

class HostApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(host->release(), 0u); }
  HostApplication* host = new HostApplication;
};

TEST_F(HostApplicationTest, NamesItselfMoskWithATerminatingZero) {
  Vst::String128 name;
  for (auto& unit : name) unit = u'x';
  EXPECT_EQ(host->getName(name), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"mosk");
  EXPECT_EQ(host->getName(nullptr), kResultOk);
}

TEST_F(HostApplicationTest, MakesAMessageWithAnEmptyAttributeListWhenBothIdsAreIMessage) {
  void* obj = nullptr;
  TUID cid, iid;
  std::memcpy(cid, Vst::IMessage_iid, sizeof(TUID));
  std::memcpy(iid, Vst::IMessage_iid, sizeof(TUID));
  ASSERT_EQ(host->createInstance(cid, iid, &obj), kResultOk);
  auto* message = static_cast<Vst::IMessage*>(obj);
  EXPECT_STREQ(message->getMessageID(), "");
  message->setMessageID("hello");
  EXPECT_STREQ(message->getMessageID(), "hello");
  message->setMessageID(nullptr);
  EXPECT_STREQ(message->getMessageID(), "");
  Vst::IAttributeList* attributes = message->getAttributes();
  ASSERT_NE(attributes, nullptr);
  Steinberg::int64 value = 0;
  EXPECT_EQ(attributes->getInt("anything", value), kResultFalse);
  EXPECT_EQ(attributes->setInt("level", 3), kResultOk);
  // getAttributes adds no reference: the message releases its list once when it goes.
  EXPECT_EQ(message->release(), 0u);
}

TEST_F(HostApplicationTest, MakesAnAttributeListWhenBothIdsAreIAttributeList) {
  void* obj = nullptr;
  TUID cid, iid;
  std::memcpy(cid, Vst::IAttributeList_iid, sizeof(TUID));
  std::memcpy(iid, Vst::IAttributeList_iid, sizeof(TUID));
  ASSERT_EQ(host->createInstance(cid, iid, &obj), kResultOk);
  auto* list = static_cast<Vst::IAttributeList*>(obj);
  EXPECT_EQ(list->setFloat("gain", 0.5), kResultOk);
  EXPECT_EQ(list->release(), 0u);
}

TEST_F(HostApplicationTest, RefusesMismatchedOrUnknownIdsWithNullAndFalse) {
  struct Pair {
    const TUID* cid;
    const TUID* iid;
  };
  for (const Pair& pair : {Pair{&Vst::IMessage_iid, &Vst::IAttributeList_iid},
                           Pair{&Vst::IAttributeList_iid, &Vst::IMessage_iid},
                           Pair{&Vst::IHostApplication_iid, &Vst::IHostApplication_iid}}) {
    TUID cid, iid;
    std::memcpy(cid, *pair.cid, sizeof(TUID));
    std::memcpy(iid, *pair.iid, sizeof(TUID));
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(host->createInstance(cid, iid, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
  }
}

TEST_F(HostApplicationTest, RefusesANullOutPointer) {
  TUID cid;
  std::memcpy(cid, Vst::IMessage_iid, sizeof(TUID));
  EXPECT_EQ(host->createInstance(cid, cid, nullptr), kInvalidArgument);
}

}  // namespace
