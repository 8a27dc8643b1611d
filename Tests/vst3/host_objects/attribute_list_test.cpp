// The typed attributes of a message: type switching, string truncation, binary copies.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "vst3/host_objects/host_attribute_list.h"

namespace {

using namespace Steinberg;
using mosk::vst3host::HostAttributeList;

class AttributeListTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(list->release(), 0u); }
  HostAttributeList* list = new HostAttributeList;
};

TEST_F(AttributeListTest, GivesBackEachTypeItStored) {
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(list->setInt("i", -42), kResultOk);
  ASSERT_EQ(list->setFloat("f", 2.5), kResultOk);
  ASSERT_EQ(list->setString("s", u"abc"), kResultOk);
  ASSERT_EQ(list->setBinary("b", bytes, sizeof(bytes)), kResultOk);

  int64 i = 0;
  double f = 0;
  Vst::TChar s[8] = {};
  const void* data = nullptr;
  uint32 size = 0;
  EXPECT_EQ(list->getInt("i", i), kResultOk);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(list->getFloat("f", f), kResultOk);
  EXPECT_EQ(f, 2.5);
  EXPECT_EQ(list->getString("s", s, sizeof(s)), kResultOk);
  EXPECT_EQ(std::u16string(s), u"abc");
  EXPECT_EQ(list->getBinary("b", data, size), kResultOk);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(static_cast<const std::uint8_t*>(data)[2], 3);
  EXPECT_NE(data, static_cast<const void*>(bytes));  // the list's own copy
}

TEST_F(AttributeListTest, SeesOnlyTheLatestTypeOfAKey) {
  ASSERT_EQ(list->setInt("k", 7), kResultOk);
  double f = -1;
  EXPECT_EQ(list->getFloat("k", f), kResultFalse);
  EXPECT_EQ(f, -1);  // untouched
  ASSERT_EQ(list->setFloat("k", 0.25), kResultOk);
  EXPECT_EQ(list->getFloat("k", f), kResultOk);
  EXPECT_EQ(f, 0.25);
  int64 i = -1;
  EXPECT_EQ(list->getInt("k", i), kResultFalse);
  EXPECT_EQ(i, -1);
  // The integer storage is left as it was: switching back shows no stale zero.
  ASSERT_EQ(list->setInt("k", 9), kResultOk);
  EXPECT_EQ(list->getInt("k", i), kResultOk);
  EXPECT_EQ(i, 9);
  EXPECT_EQ(list->attributes().size(), 1u);
}

TEST_F(AttributeListTest, KeepsKeysInOrderOfFirstInsertion) {
  list->setInt("b", 1);
  list->setInt("a", 2);
  list->setFloat("b", 3.0);
  ASSERT_EQ(list->attributes().size(), 2u);
  EXPECT_EQ(list->attributes()[0].key, "b");
  EXPECT_EQ(list->attributes()[1].key, "a");
}

TEST_F(AttributeListTest, TruncatesAStringToTheBufferAndAlwaysTerminatesIt) {
  ASSERT_EQ(list->setString("s", u"abc"), kResultOk);
  struct Case {
    uint32 size_in_bytes;
    tresult result;
    std::u16string text;
  };
  for (const Case& c : {Case{4, kResultOk, u"a"}, Case{2, kResultOk, u""}, Case{5, kResultOk, u"a"},
                        Case{6, kResultOk, u"ab"}, Case{8, kResultOk, u"abc"}, Case{64, kResultOk, u"abc"},
                        Case{1, kResultFalse, u"zzzzzzz"}, Case{0, kResultFalse, u"zzzzzzz"}}) {
    Vst::TChar buffer[8];
    for (auto& unit : buffer) unit = u'z';
    buffer[7] = 0;
    EXPECT_EQ(list->getString("s", buffer, c.size_in_bytes), c.result) << c.size_in_bytes;
    EXPECT_EQ(std::u16string(buffer), c.text) << c.size_in_bytes;
  }
  EXPECT_EQ(list->getString("s", nullptr, 8), kResultFalse);
}

TEST_F(AttributeListTest, AnswersMissingKeysAndNullArguments) {
  int64 i = 0;
  double f = 0;
  Vst::TChar s[4] = {};
  const void* data = nullptr;
  uint32 size = 0;
  EXPECT_EQ(list->getInt("none", i), kResultFalse);
  EXPECT_EQ(list->getFloat("none", f), kResultFalse);
  EXPECT_EQ(list->getString("none", s, sizeof(s)), kResultFalse);
  EXPECT_EQ(list->getBinary("none", data, size), kResultFalse);
  EXPECT_EQ(list->getInt(nullptr, i), kResultFalse);

  EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);
  EXPECT_EQ(list->setFloat(nullptr, 1.0), kInvalidArgument);
  EXPECT_EQ(list->setString(nullptr, u"x"), kInvalidArgument);
  EXPECT_EQ(list->setString("s", nullptr), kInvalidArgument);
  EXPECT_EQ(list->setBinary(nullptr, "x", 1), kInvalidArgument);
  EXPECT_EQ(list->setBinary("b", nullptr, 1), kInvalidArgument);
  EXPECT_TRUE(list->attributes().empty());
}

TEST_F(AttributeListTest, StoresAnEmptyBinaryValueFromNullAndSizeZero) {
  ASSERT_EQ(list->setBinary("b", nullptr, 0), kResultOk);
  const void* data = nullptr;
  uint32 size = 99;
  EXPECT_EQ(list->getBinary("b", data, size), kResultOk);
  EXPECT_EQ(size, 0u);
}

TEST_F(AttributeListTest, StoresAStringOfZeroLengthAsJustTheTerminator) {
  ASSERT_EQ(list->setString("s", u""), kResultOk);
  Vst::TChar buffer[4] = {u'z', u'z', u'z', 0};
  EXPECT_EQ(list->getString("s", buffer, sizeof(buffer)), kResultOk);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
