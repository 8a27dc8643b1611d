// Property lists and bundle metadata: XML and binary read into the same tree, the limits of a read
// (regular files of at most 1 MiB, never blocking), and a bundle's CFBundleExecutable.
#include "property_list.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "bounded_file.h"
#include "plist_fixture.h"
#include "scratch_dir.h"

namespace velt {
namespace {

namespace fs = std::filesystem;
using testing::PlistFormat;
using testing::ScratchDir;
using testing::write_plist;

const char* const kEveryKind = R"(<dict>
  <key>text</key><string>Grüße &amp; more</string>
  <key>count</key><integer>42</integer>
  <key>negative</key><integer>-2</integer>
  <key>ratio</key><real>0.25</real>
  <key>yes</key><true/>
  <key>bytes</key><data>AAEC/w==</data>
  <key>when</key><date>2024-01-02T03:04:05Z</date>
  <key>list</key><array><string>a</string><dict><key>inner</key><integer>7</integer></dict></array>
</dict>)";

TEST(PropertyList, XmlAndBinaryReadIntoTheSameTree) {
  ScratchDir dir;
  for (const auto format : {PlistFormat::Xml, PlistFormat::Binary}) {
    SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
    const fs::path file = dir.path() / (format == PlistFormat::Xml ? "xml.plist" : "binary.plist");
    ASSERT_TRUE(write_plist(file, kEveryKind, format));
    const auto root = read_property_list(file);
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root->member("text")->as<std::string>(), "Grüße & more");
    EXPECT_EQ(root->member("count")->as<PlistValue::Integer>()->bits, 42u);
    EXPECT_EQ(static_cast<std::int64_t>(root->member("negative")->as<PlistValue::Integer>()->bits), -2);
    EXPECT_EQ(*root->member("ratio")->as<double>(), 0.25);
    EXPECT_EQ(*root->member("yes")->as<bool>(), true);
    EXPECT_EQ(*root->member("bytes")->as<PlistValue::Data>(), (PlistValue::Data{0, 1, 2, 255}));
    EXPECT_TRUE(root->member("when")->as<std::monostate>());
    const auto* list = root->member("list")->as<PlistValue::Array>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(*(*list)[0].as<std::string>(), "a");
    EXPECT_EQ((*list)[1].member("inner")->as<PlistValue::Integer>()->bits, 7u);
    EXPECT_EQ(root->member("missing"), nullptr);
    EXPECT_EQ((*list)[0].member("inner"), nullptr) << "a string has no members";
  }
}

TEST(PropertyList, NestingDeeperThanTheLimitIsLeftOut) {
  std::string body;
  for (int i = 0; i < kMaxPlistDepth + 5; ++i) body += "<array>";
  for (int i = 0; i < kMaxPlistDepth + 5; ++i) body += "</array>";
  ScratchDir dir;
  ASSERT_TRUE(write_plist(dir.path() / "deep.plist", body, PlistFormat::Binary));
  const auto root = read_property_list(dir.path() / "deep.plist");
  ASSERT_TRUE(root);
  const PlistValue* level = &*root;
  int depth = 0;
  while (const auto* items = level->as<PlistValue::Array>()) {
    if (items->empty()) break;
    level = &items->front();
    ++depth;
  }
  EXPECT_EQ(depth, kMaxPlistDepth);
  EXPECT_TRUE(level->as<std::monostate>());
}

TEST(PropertyList, FilesThatAreNoSmallRegularPropertyListAreRefused) {
  ScratchDir dir;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir.path() / "text") << "CFBundleExecutable = Velt";
  std::ofstream(dir.path() / "empty");
  std::ofstream(dir.path() / "large") << std::string(kDefaultFileCap + 1, ' ');
  struct Case {
    const char* file;
    std::string error;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"fifo", "not a regular file"},  // opened without blocking on a writer that never comes
      {".", "not a regular file"},
      {"large", "larger than the limit"},
      {"text", "not a property list"},
      {"empty", "not a property list"},
  };
  for (const Case& c : cases) {
    const auto read = read_property_list(dir.path() / c.file);
    ASSERT_FALSE(read) << c.file;
    EXPECT_EQ(read.error(), c.error) << c.file;
  }
  std::ofstream(dir.path() / "at-cap") << std::string(kDefaultFileCap, 'x');
  const auto at_cap = read_bounded_file(dir.path() / "at-cap");
  ASSERT_TRUE(at_cap);
  EXPECT_EQ(at_cap->size(), kDefaultFileCap);
}

TEST(BundleInfo, TheExecutableNameComesFromInfoPlistInEitherForm) {
  ScratchDir dir;
  for (const auto format : {PlistFormat::Xml, PlistFormat::Binary}) {
    const fs::path bundle = dir.path() / (format == PlistFormat::Xml ? "Xml.app" : "Binary.app");
    ASSERT_TRUE(write_plist(bundle / "Contents" / "Info.plist",
                            "<dict><key>CFBundleExecutable</key><string>Velt Stand-in</string></dict>", format));
    const auto name = bundle_executable_name(bundle);
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, "Velt Stand-in");
  }
}

TEST(BundleInfo, ABundleWithoutAUsableInfoPlistSaysWhy) {
  ScratchDir dir;
  struct Case {
    const char* bundle;
    const char* body;  // nullptr: no Info.plist
    const char* error;
  } cases[] = {
      {"NoInfo.app", nullptr, "its Info.plist could not be read."},
      {"ArrayRoot.app", "<array><string>Velt</string></array>", "its Info.plist could not be read."},
      {"NoKey.app", "<dict><key>CFBundleName</key><string>Velt</string></dict>",
       "its Info.plist names no CFBundleExecutable."},
      {"NotText.app", "<dict><key>CFBundleExecutable</key><integer>1</integer></dict>",
       "its Info.plist names no CFBundleExecutable."},
      {"Empty.app", "<dict><key>CFBundleExecutable</key><string></string></dict>",
       "its Info.plist names no CFBundleExecutable."},
  };
  for (const Case& c : cases) {
    const fs::path bundle = dir.path() / c.bundle;
    fs::create_directories(bundle / "Contents");
    if (c.body) ASSERT_TRUE(write_plist(bundle / "Contents" / "Info.plist", c.body, PlistFormat::Xml));
    const auto name = bundle_executable_name(bundle);
    ASSERT_FALSE(name) << c.bundle;
    EXPECT_EQ(name.error(), c.error) << c.bundle;
  }
}

}  // namespace
}  // namespace velt
