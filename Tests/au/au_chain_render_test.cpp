// An Audio Unit beside real zam plug-ins (a CLAP compressor, a VST3 maximiser): the chain rendered by
// velt-drive through the engine gives exactly what the three adapters give when called one after
// another in this process (velt-drive told to keep the chain's delay and the input's length, as the
// direct calls do).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "adapter.h"
#include "platform/fp_environment.h"
#include "stereo_audio.h"

namespace {

namespace fs = std::filesystem;
using velt::drive::StereoAudio;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 256;
constexpr double kSeconds = 1.0;

const std::string kGainDelay = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/GainDelay.component";
const std::string kComp = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/ZamCompX2.clap";
const std::string kMaxim = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/vst3/ZaMaximX2.vst3";

std::unique_ptr<mosk::PluginAdapter> live(const std::string& path) {
  auto made = mosk::make_adapter(path);
  EXPECT_TRUE(made.has_value());
  if (!made) return nullptr;
  auto adapter = std::move(*made);
  const auto loaded = adapter->load(path, "");
  EXPECT_TRUE(loaded.ok) << loaded.error.message;
  return adapter;
}

// The three plug-ins called one after another, period by period, as the engine's audio thread does.
StereoAudio direct_chain(const StereoAudio& input) {
  std::vector<std::unique_ptr<mosk::PluginAdapter>> chain;
  for (const auto& path : {kGainDelay, kComp, kMaxim}) chain.push_back(live(path));
  auto gain = chain[0]->normalized_from_text("0", "-6 dB");
  EXPECT_TRUE(gain.has_value());
  EXPECT_FALSE(chain[0]->live_set_parameter("0", *gain));
  for (auto& adapter : chain) EXPECT_TRUE(adapter->live_prepare(kRate, kPeriod).ok);

  StereoAudio output = input;
  std::vector<float> a[2] = {std::vector<float>(kPeriod), std::vector<float>(kPeriod)};
  std::vector<float> b[2] = {std::vector<float>(kPeriod), std::vector<float>(kPeriod)};
  velt::platform::DenormalsFlushedScope flushed;
  for (std::size_t at = 0; at < input.frames(); at += kPeriod) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(kPeriod, input.frames() - at));
    std::copy_n(&input.left[at], frames, a[0].data());
    std::copy_n(&input.right[at], frames, a[1].data());
    std::vector<float>* from = a;
    std::vector<float>* to = b;
    for (auto& adapter : chain) {
      const float* in[2] = {from[0].data(), from[1].data()};
      float* out[2] = {to[0].data(), to[1].data()};
      EXPECT_TRUE(adapter->live_process(in, out, frames, nullptr, 0));
      std::swap(from, to);
    }
    std::copy_n(from[0].data(), frames, &output.left[at]);
    std::copy_n(from[1].data(), frames, &output.right[at]);
  }
  for (auto& adapter : chain) adapter->live_stop();
  return output;
}

TEST(AuChainRender, AnAudioUnitAZamClapAndAZamVst3RenderAsWhenCalledDirectly) {
  ASSERT_TRUE(fs::exists(kComp) && fs::exists(kMaxim));
  const fs::path out = fs::temp_directory_path() / ("au-chain-" + std::to_string(::getpid()) + ".wav");
  const std::string command = std::string(VELT_DRIVE_PROGRAM) + " render --out '" + out.string() +
                              "' --rate 48000 --period 256 --seconds 1 --no-latency-compensation --tail 0 --plugin '" + kGainDelay + "' --plugin '" +
                              kComp + "' --plugin '" + kMaxim + "' --set '1:0=-6 dB' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto rendered = velt::drive::read_audio_file(out.string());
  fs::remove(out);
  ASSERT_TRUE(rendered.has_value()) << rendered.error();

  const StereoAudio expected = direct_chain(velt::drive::generated_test_signal(kRate, kSeconds));
  ASSERT_EQ(rendered->frames(), expected.frames());
  double energy = 0;
  std::size_t differing = 0;
  for (std::size_t f = 0; f < expected.frames(); ++f) {
    differing += rendered->left[f] != expected.left[f] || rendered->right[f] != expected.right[f];
    energy += expected.left[f] * expected.left[f];
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(energy, 1.0) << "the chain lets sound through";
}

}  // namespace
