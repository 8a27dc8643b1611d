// A bundle of three plug-ins, with a fourth descriptor whose id is null between them. Each passes
// audio through; their features exercise the category rules.
#include "simple_effects.h"

namespace {

using namespace testclap;

constexpr const char* kReverbFeatures[] = {"audio-effect", "reverb", nullptr};
constexpr const char* kAnalyzerFeatures[] = {"analyzer", "audio-effect", nullptr};
constexpr const char* kNoteEffectFeatures[] = {"note-effect", "analyzer", nullptr};
constexpr const char* kNoFeatures[] = {nullptr};

constexpr clap_plugin_descriptor kFirst = descriptor("velt.test.trio.first", "Trio First", kReverbFeatures);
constexpr clap_plugin_descriptor kNullId = descriptor(nullptr, "Trio Null", kNoFeatures);
constexpr clap_plugin_descriptor kSecond = descriptor("velt.test.trio.second", "Trio Second", kAnalyzerFeatures);
constexpr clap_plugin_descriptor kThird = descriptor("velt.test.trio.third", nullptr, kNoteEffectFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kFirst, make<PassThrough>}, {&kNullId, make<PassThrough>}, {&kSecond, make<PassThrough>},
                     {&kThird, make<PassThrough>});
