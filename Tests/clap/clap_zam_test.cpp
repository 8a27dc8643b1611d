// Real plug-ins: the zam CLAP plug-ins of Debian's newer release (unpacked under VELT_TRIXIE_ROOT)
// load, report their layouts, and change a test signal the way each one should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "clap_test_support.h"

namespace {

namespace fs = std::filesystem;
using clap_test::zam_plugin;

// Loads a zam plug-in and keeps its module mapped until the process ends, so that the leak checker of
// sanitizer builds can name the module that owns the plug-ins' own unreleased memory (they keep some
// after deinit; Tools/lsan.supp leaves out exactly those).
std::unique_ptr<mosk::ClapAdapter> loaded(const std::string& path, const std::string& uid = {}) {
  if (void* pin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) dlclose(pin);
  return clap_test::loaded(path, uid);
}

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kBlock = 128;

// The zam plug-ins that process stereo in and stereo out; every other one is mono.
const std::set<std::string> kStereo = {"ZamVerb", "ZaMaximX2", "ZaMultiCompX2", "ZamCompX2", "ZamGateX2", "ZamHeadX2"};

std::vector<std::string> zam_names() {
  std::vector<std::string> names;
  const fs::path folder = fs::path(VELT_TRIXIE_ROOT) / "usr/lib/clap";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".clap") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<float> sine(double frequency, double amplitude, std::size_t frames) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kRate));
  }
  return out;
}

float peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float p = 0.0f;
  for (std::size_t i = from; i < to; ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Magnitude of one frequency in a stretch of signal (Goertzel).
double magnitude_at(const std::vector<float>& x, std::size_t from, std::size_t to, double frequency) {
  const double w = 2.0 * std::numbers::pi * frequency / kRate;
  const double coefficient = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const double s0 = x[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2) / static_cast<double>(to - from);
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

// Runs the channels through the adapters in order, block by block, as the engine's chain does.
std::vector<std::vector<float>> run_chain(const std::vector<mosk::PluginAdapter*>& chain,
                                          std::vector<std::vector<float>> channels) {
  const std::size_t count = channels.size();
  const std::size_t frames = channels[0].size();
  std::vector<std::vector<float>> out(count, std::vector<float>(kBlock));
  std::vector<std::vector<float>> in(count, std::vector<float>(kBlock));
  std::vector<const float*> in_ptrs(count);
  std::vector<float*> out_ptrs(count);
  for (std::size_t c = 0; c < count; ++c) {
    in_ptrs[c] = in[c].data();
    out_ptrs[c] = out[c].data();
  }
  for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
    for (mosk::PluginAdapter* adapter : chain) {
      for (std::size_t c = 0; c < count; ++c) std::copy_n(channels[c].begin() + start, kBlock, in[c].begin());
      EXPECT_TRUE(adapter->live_process(in_ptrs.data(), out_ptrs.data(), kBlock, nullptr, 0));
      for (std::size_t c = 0; c < count; ++c) std::copy_n(out[c].begin(), kBlock, channels[c].begin() + start);
    }
  }
  return channels;
}

TEST(ZamClap, EveryPluginLoadsAndReportsItsLayoutSoTheEngineCanRefuseMonoOnes) {
  const std::vector<std::string> names = zam_names();
  ASSERT_GE(names.size(), 17u) << "unpacked zam plug-ins missing under " << VELT_TRIXIE_ROOT;
  for (const std::string& name : names) {
    auto adapter = loaded(zam_plugin(name));
    ASSERT_TRUE(adapter) << name;
    const mosk::PluginIdentity id = adapter->identity();
    EXPECT_EQ(id.uid, "com.zamaudio." + name);
    EXPECT_EQ(id.name, name);
    EXPECT_EQ(id.format, "clap");
    EXPECT_EQ(id.category, "effect");
    EXPECT_FALSE(adapter->isMultiPlugin());
    const mosk::LiveStartResult start = adapter->live_prepare(kRate, kBlock);
    ASSERT_TRUE(start.ok) << name << ": " << start.error.message;
    const std::uint32_t expected = kStereo.count(name) ? 2 : 1;
    EXPECT_EQ(start.input_channels, expected) << name;
    EXPECT_EQ(start.output_channels, expected) << name;
    adapter->live_stop();
  }
}

TEST(ZamClap, AStereoChainCompressesALoudBurstAndLeavesQuietSignalAlone) {
  auto compressor = loaded(zam_plugin("ZamCompX2"));
  auto maximizer = loaded(zam_plugin("ZaMaximX2"));
  auto verb = loaded(zam_plugin("ZamVerb"));
  ASSERT_TRUE(compressor && maximizer && verb);
  for (auto* adapter : {compressor.get(), maximizer.get(), verb.get()}) {
    ASSERT_TRUE(adapter->live_prepare(kRate, kBlock).ok);
  }
  // Compressor: attack 0.1 ms, ratio 20, threshold -30 dB. Reverb: fully dry.
  ASSERT_FALSE(compressor->live_set_parameter("0", 0.0).has_value());
  ASSERT_FALSE(compressor->live_set_parameter("3", 1.0).has_value());
  ASSERT_FALSE(compressor->live_set_parameter("4", 0.625).has_value());
  ASSERT_FALSE(verb->live_set_parameter("1", 0.0).has_value());

  // One second quiet (-40 dB), one second loud (-1 dB), a 1 kHz tone on both channels.
  std::vector<float> signal = sine(1000.0, 0.01, kRate);
  const std::vector<float> burst = sine(1000.0, 0.9, kRate);
  signal.insert(signal.end(), burst.begin(), burst.end());
  const auto out = run_chain({compressor.get(), maximizer.get(), verb.get()}, {signal, signal});

  for (const auto& channel : out) {
    ASSERT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }));
    // The loud half, once the compressor has settled, comes out far lower.
    const std::size_t settled = kRate + kRate / 2;
    EXPECT_LT(peak(channel, settled, 2 * kRate), 0.25f * peak(signal, settled, 2 * kRate));
    // The quiet half stays within 3 dB of the input.
    const double quiet_change = db(rms(channel, kRate / 2, kRate) / rms(signal, kRate / 2, kRate));
    EXPECT_LT(std::fabs(quiet_change), 3.0);
  }
  for (auto* adapter : {compressor.get(), maximizer.get(), verb.get()}) adapter->live_stop();
}

// The zam equalisers are mono, so the graphic one runs on one channel here (the engine would refuse it
// in a stereo chain). Its neighbour ZamEQ2 writes not-a-number from the first block on, defaults or not.
TEST(ZamClap, AnEqualiserBoostRaisesItsBandAndLeavesDistantFrequencies) {
  auto eq = loaded(zam_plugin("ZamGEQ31"));
  ASSERT_TRUE(eq);
  ASSERT_TRUE(eq->live_prepare(kRate, kBlock).ok);
  ASSERT_FALSE(eq->live_set_parameter("16", 1.0).has_value());  // the 999 Hz band to +12 dB

  const std::vector<float> low = sine(1000.0, 0.1, kRate);
  const std::vector<float> high = sine(12000.0, 0.1, kRate);
  std::vector<float> signal(kRate);
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = low[i] + high[i];
  const auto out = run_chain({eq.get()}, {signal});
  ASSERT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return std::isfinite(v); }));

  const std::size_t from = kRate / 2;
  const double boost = db(magnitude_at(out[0], from, kRate, 1000.0) / magnitude_at(signal, from, kRate, 1000.0));
  const double far = db(magnitude_at(out[0], from, kRate, 12000.0) / magnitude_at(signal, from, kRate, 12000.0));
  EXPECT_GT(boost, 6.0);
  EXPECT_LT(std::fabs(far), 2.0);
  eq->live_stop();
}

TEST(ZamClap, EveryParameterOfEveryPluginListsWithItsTexts) {
  for (const std::string& name : zam_names()) {
    auto adapter = loaded(zam_plugin(name));
    ASSERT_TRUE(adapter) << name;
    auto table = adapter->parameters({});
    ASSERT_TRUE(table.has_value()) << name << ": " << table.error().message;
    EXPECT_EQ(table->params.size() + table->hidden, table->total) << name;
    for (const mosk::ParamInfo& p : table->params) {
      EXPECT_FALSE(p.name.empty()) << name << " " << p.id;
      EXPECT_TRUE(p.has_value) << name << " " << p.name;
      EXPECT_FALSE(p.default_text.empty()) << name << " " << p.name;
      EXPECT_FALSE(p.value_points.empty()) << name << " " << p.name;
      auto text = adapter->text_from_normalized(p.id, 0.5);
      EXPECT_TRUE(text.has_value()) << name << " " << p.name;
    }
  }
}

TEST(ZamClap, DisplayTextsReadBackAsTheValuesTheyShow) {
  struct Case {
    const char* plugin;
    const char* id;
    double normalized;
  };
  for (const Case& c : {Case{"ZamCompX2", "0", 0.3}, Case{"ZamCompX2", "3", 0.5}, Case{"ZamCompX2", "4", 0.625},
                        Case{"ZaMaximX2", "1", 0.8}, Case{"ZamVerb", "2", 0.5}, Case{"ZamGateX2", "2", 0.25}}) {
    auto adapter = loaded(zam_plugin(c.plugin));
    ASSERT_TRUE(adapter);
    auto text = adapter->text_from_normalized(c.id, c.normalized);
    ASSERT_TRUE(text.has_value()) << c.plugin << " " << c.id;
    auto back = adapter->normalized_from_text(c.id, *text);
    ASSERT_TRUE(back.has_value()) << c.plugin << " " << c.id << " '" << *text << "': " << back.error().message;
    EXPECT_NEAR(*back, c.normalized, 1e-4) << c.plugin << " " << c.id << " '" << *text << "'";
  }
}

// Renders one second of a loud-then-quiet tone through the plug-in and returns the left channel.
std::vector<float> render_left(mosk::PluginAdapter& adapter) {
  std::vector<float> signal = sine(440.0, 0.8, kRate / 2);
  const std::vector<float> quiet = sine(440.0, 0.05, kRate / 2);
  signal.insert(signal.end(), quiet.begin(), quiet.end());
  return run_chain({&adapter}, {signal, signal})[0];
}

TEST(ZamClap, ARestoredStateReproducesTheSettingsAndTheSound) {
  auto original = loaded(zam_plugin("ZamCompX2"));
  ASSERT_TRUE(original);
  ASSERT_TRUE(original->live_prepare(kRate, kBlock).ok);
  ASSERT_FALSE(original->live_set_parameter("3", 0.5).has_value());   // ratio
  ASSERT_FALSE(original->live_set_parameter("4", 0.75).has_value());  // threshold -20 dB
  ASSERT_FALSE(original->live_set_parameter("5", 0.2).has_value());   // makeup 6 dB
  render_left(*original);
  original->live_stop();
  auto saved = original->capture_state();
  ASSERT_TRUE(saved.has_value()) << saved.error().message;

  auto restored = loaded(zam_plugin("ZamCompX2"));
  auto fresh = loaded(zam_plugin("ZamCompX2"));
  ASSERT_TRUE(restored && fresh);
  ASSERT_FALSE(restored->restore_state(*saved).has_value());

  const auto original_params = original->parameters({});
  const auto restored_params = restored->parameters({});
  ASSERT_TRUE(original_params && restored_params);
  for (std::size_t i = 0; i < original_params->params.size(); ++i) {
    const mosk::ParamInfo& a = original_params->params[i];
    if (a.read_only) continue;  // meters
    EXPECT_EQ(restored_params->params[i].value_text, a.value_text) << a.name;
  }
  EXPECT_EQ(restored->capture_state()->chunks[0].data, saved->chunks[0].data);

  ASSERT_TRUE(restored->live_prepare(kRate, kBlock).ok);
  ASSERT_TRUE(fresh->live_prepare(kRate, kBlock).ok);
  auto again = loaded(zam_plugin("ZamCompX2"));
  ASSERT_TRUE(again);
  ASSERT_FALSE(again->restore_state(*saved).has_value());
  ASSERT_TRUE(again->live_prepare(kRate, kBlock).ok);
  const std::vector<float> restored_sound = render_left(*restored);
  EXPECT_EQ(render_left(*again), restored_sound);
  EXPECT_NE(render_left(*fresh), restored_sound);
  for (auto* adapter : {restored.get(), fresh.get(), again.get()}) adapter->live_stop();
}

}  // namespace
