// The real zam VST3 plug-ins in a live session: every stereo one processes a test signal into finite,
// audible output; the others are prepared with the layout they keep.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vst3/vst3_adapter.h"

namespace {

const std::filesystem::path kZamFolder = std::filesystem::path(VELT_TRIXIE_ROOT) / "usr/lib/vst3";

// Every zam VST3 bundle, the channels it keeps after being asked for stereo, and whether its output is
// finite at its default settings: ZamEQ2 writes NaN at its defaults in its CLAP build as well, so that is
// the plug-in's own doing (the engine's non-finite check catches it).
struct ZamCase {
  std::string bundle;
  std::uint32_t channels;
  bool finite_at_defaults = true;
};

// Keeps a plug-in's module mapped until the process ends, so that the leak checker of sanitizer builds
// can name the module that owns memory the plug-in never releases (ZamHeadX2 and ZamVerb keep their
// convolution engines; Tools/lsan.supp leaves out exactly the unpacked plug-ins' allocations).
void keep_mapped(const std::string& module_file) {
  if (void* pin = dlopen(module_file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) dlclose(pin);
}

void PrintTo(const ZamCase& c, std::ostream* os) { *os << c.bundle; }

const ZamCase kZamCases[] = {
    {"ZaMaximX2", 2},  {"ZaMultiComp", 1},  {"ZaMultiCompX2", 2}, {"ZamAutoSat", 1}, {"ZamComp", 1},
    {"ZamCompX2", 2},  {"ZamDelay", 1},     {"ZamDynamicEQ", 1},  {"ZamEQ2", 1, false},     {"ZamGEQ31", 1},
    {"ZamGate", 1},    {"ZamGateX2", 2},    {"ZamGrains", 1},     {"ZamHeadX2", 2},  {"ZamPhono", 1},
    {"ZamTube", 1},    {"ZamVerb", 2},
};

TEST(ZamBundles, TheTableNamesEveryInstalledBundle) {
  std::size_t installed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kZamFolder)) {
    if (entry.path().extension() != ".vst3") continue;
    ++installed;
    const std::string name = entry.path().stem().string();
    EXPECT_TRUE(std::any_of(std::begin(kZamCases), std::end(kZamCases),
                            [&](const ZamCase& c) { return c.bundle == name; }))
        << name;
  }
  EXPECT_EQ(installed, std::size(kZamCases));
}

class ZamLive : public ::testing::TestWithParam<ZamCase> {};

TEST_P(ZamLive, KeepsItsLayoutAndTurnsASineIntoFiniteAudibleOutput) {
  const ZamCase& c = GetParam();
  keep_mapped((kZamFolder / (c.bundle + ".vst3") / "Contents/x86_64-linux" / (c.bundle + ".so")).string());
  mosk::Vst3Adapter adapter;
  const mosk::LoadStatus loaded = adapter.load((kZamFolder / (c.bundle + ".vst3")).string(), "");
  ASSERT_TRUE(loaded.ok) << loaded.error.message;
  constexpr std::uint32_t kRate = 48000;
  constexpr std::uint32_t kFrames = 256;
  const mosk::LiveStartResult started = adapter.live_prepare(kRate, kFrames);
  ASSERT_TRUE(started.ok) << started.error.message;
  ASSERT_EQ(started.input_channels, c.channels);
  ASSERT_EQ(started.output_channels, c.channels);

  std::vector<float> in_left(kFrames), in_right(kFrames), out_left(kFrames), out_right(kFrames);
  const float* inputs[2] = {in_left.data(), in_right.data()};
  float* outputs[2] = {out_left.data(), out_right.data()};
  double in_energy = 0;
  double out_energy = 0;
  std::uint64_t t = 0;
  for (int block = 0; block < 100; ++block) {
    for (std::uint32_t i = 0; i < kFrames; ++i, ++t) {
      in_left[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(t) / kRate));
      in_right[i] = in_left[i];
    }
    ASSERT_TRUE(adapter.live_process(inputs, outputs, kFrames, nullptr, 0)) << "block " << block;
    if (!c.finite_at_defaults) continue;
    for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
      for (std::uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(std::isfinite(outputs[ch][i])) << "block " << block;
        if (block >= 50) {
          out_energy += outputs[ch][i] * outputs[ch][i];
          in_energy += inputs[ch][i] * inputs[ch][i];
        }
      }
    }
  }
  // Audible: at least a hundredth of the input's energy (-20 dB) comes out.
  if (c.finite_at_defaults) {
    EXPECT_GT(out_energy, in_energy / 100) << "in " << in_energy << " out " << out_energy;
  }
  adapter.live_stop();
}

INSTANTIATE_TEST_SUITE_P(Vst3Live, ZamLive, ::testing::ValuesIn(kZamCases),
                         [](const auto& info) { return info.param.bundle; });

}  // namespace
