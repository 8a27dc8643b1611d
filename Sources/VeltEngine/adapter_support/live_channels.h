// The channel-pointer tables of a plug-in's audio buses (CLAP's ports) in both directions, as a live
// session hands them to the plug-in. Bus 0 of each direction runs in place on the engine's channels:
// its pointers are set for every block. Every other bus gets a zeroed scratch buffer of max_block
// samples per channel, made once by build and never moved until the next build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosk {

struct LiveChannels {
  std::vector<std::vector<float*>> inputs;   // per input bus, its channels
  std::vector<std::vector<float*>> outputs;  // per output bus, its channels
  std::vector<std::vector<float>> scratch;   // the buffers of every bus but bus 0, inputs first

  // Main thread: tables for buses of the given channel counts, in bus order.
  void build(const std::vector<std::uint32_t>& input_channels, const std::vector<std::uint32_t>& output_channels,
             std::uint32_t max_block) {
    std::size_t scratch_channels = 0;
    for (std::size_t bus = 1; bus < input_channels.size(); ++bus) scratch_channels += input_channels[bus];
    for (std::size_t bus = 1; bus < output_channels.size(); ++bus) scratch_channels += output_channels[bus];
    scratch.clear();
    // Reserved up front, so no buffer moves once a table points at it.
    scratch.reserve(scratch_channels);
    buildSide(input_channels, max_block, inputs);
    buildSide(output_channels, max_block, outputs);
  }

  // Real-time: points bus 0 of each direction at the engine's channels.
  void attach_main_RT(const float* const* engine_inputs, float* const* engine_outputs) {
    if (!inputs.empty()) {
      std::vector<float*>& main_in = inputs[0];
      for (std::size_t c = 0; c < main_in.size(); ++c) main_in[c] = const_cast<float*>(engine_inputs[c]);
    }
    std::vector<float*>& main_out = outputs[0];
    for (std::size_t c = 0; c < main_out.size(); ++c) main_out[c] = engine_outputs[c];
  }

 private:
  void buildSide(const std::vector<std::uint32_t>& channels, std::uint32_t max_block,
                 std::vector<std::vector<float*>>& tables) {
    tables.assign(channels.size(), {});
    for (std::size_t bus = 0; bus < channels.size(); ++bus) {
      tables[bus].assign(channels[bus], nullptr);
      if (bus == 0) continue;
      for (float*& channel : tables[bus]) channel = scratch.emplace_back(max_block, 0.0f).data();
    }
  }
};

}  // namespace mosk
