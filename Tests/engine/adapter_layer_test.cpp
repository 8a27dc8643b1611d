// The adapter layer's shared pieces: error records, UTF-8 repair and the factory.
#include <gtest/gtest.h>

#include "adapter.h"
#include "error.h"
#include "text.h"

namespace {

using mosk::ExitCode;

TEST(ErrorRecords, CodeNamesFollowTheTableAndUnknownValuesAreInternal) {
  const std::pair<int, const char*> cases[] = {
      {0, "OK"}, {1, "INTERNAL_ERROR"}, {3, "INTERNAL_ERROR"}, {21, "WORKER_TIMEOUT"},
      {30, "NON_FINITE_OUTPUT"}, {130, "INTERRUPTED"}, {255, "INTERNAL_ERROR"}};
  for (auto [value, name] : cases)
    EXPECT_STREQ(mosk::exit_code_string(static_cast<ExitCode>(value)), name) << value;
}

TEST(ErrorRecords, OnlyWorkerTimeoutIsRetryable) {
  EXPECT_TRUE(mosk::make_error(ExitCode::WORKER_TIMEOUT, "m").retryable);
  EXPECT_FALSE(mosk::make_error(ExitCode::WORKER_CRASHED, "m").retryable);
  auto e = mosk::make_error(ExitCode::PLUGIN_LOAD_FAILED, "msg");
  EXPECT_EQ(e.code_name, "PLUGIN_LOAD_FAILED");
  EXPECT_TRUE(e.hint.empty());
  EXPECT_FALSE(e.scope.has_value());
}

TEST(ErrorRecords, MovingEmptiesTheSourceStrings) {
  auto a = mosk::make_error(ExitCode::FILE_IO_ERROR, "message", "hint");
  mosk::Error b = std::move(a);
  EXPECT_EQ(b.message, "message");
  EXPECT_TRUE(a.message.empty());
  EXPECT_TRUE(a.hint.empty());
  EXPECT_TRUE(a.code_name.empty());
}

TEST(ErrorRecords, UidNotFoundNamesTheUid) {
  auto e = mosk::uid_not_found_error("x");
  EXPECT_EQ(e.message, "No plugin with uid 'x' in this bundle.");
  EXPECT_EQ(e.code, ExitCode::PLUGIN_LOAD_FAILED);
  EXPECT_EQ(e.hint, "Run `mosk info <bundle>` to list the contained uids.");
}

TEST(Utf8Repair, ReplacesEachBrokenSequenceWithOneReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xE2\x82" "A", "a\xEF\xBF\xBD" "A"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},          // encoded surrogate
      {"\xC0\x80", "\xEF\xBF\xBD"},              // overlong lead swallows its continuation
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},          // cut short by the end
      {"\x80\x80x", "\xEF\xBF\xBDx"},            // stray continuation bytes
      {"\xE0\x80\x80", "\xEF\xBF\xBD"},          // overlong three-byte form
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},      // above U+10FFFF
      {"\xFF" "a", "\xEF\xBF\xBD" "a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(mosk::sanitize_utf8(in), out);
}

TEST(AdapterFactory, PicksTheFormatByExtensionInAnyCaseAndIgnoresTrailingSlashes) {
  for (const char* path : {"/x/Thing.VST3//", "/x/a.clap", "/x/b.component/", "c.ClAp"}) {
    auto a = mosk::make_adapter(path);
    ASSERT_TRUE(a.has_value()) << path;
    EXPECT_TRUE(a->get() != nullptr);
    EXPECT_TRUE((*a)->identity().uid.empty());
  }
}

TEST(AdapterFactory, RefusesUnknownExtensionsQuotingThePathAsGiven) {
  for (std::string path : {"/Plugins/Old.VST", "/", "noext"}) {
    auto a = mosk::make_adapter(path);
    ASSERT_FALSE(a.has_value()) << path;
    EXPECT_EQ(a.error().code, ExitCode::UNSUPPORTED_FORMAT);
    EXPECT_EQ(a.error().message, "Cannot detect the plugin format from '" + path + "'.");
    EXPECT_EQ(a.error().hint, "Recognized extensions: .clap (CLAP), .vst3 (VST3), .component (AU).");
  }
}

}  // namespace
