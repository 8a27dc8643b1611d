// Plug-in sources and a model with two chains, shared by the model's tests.
#pragma once

#include "app_model.h"

#include <gtest/gtest.h>

namespace velt::testing {

inline app::PluginSource compressor() { return {"ZamCompX2", "CLAP", "/usr/lib/clap/ZamCompX2.clap", "com.zamaudio.ZamCompX2"}; }
inline app::PluginSource equaliser() { return {"ZamEQ2", "VST3", "/usr/lib/vst3/ZamEQ2.vst3", "5A616D45513200000000000000000000"}; }

// Chain "browser" (Firefox to All Outputs) holds compressor, equaliser; chain "all" is empty.
struct TwoChains {
  app::AppModel model;
  std::string browser, all;
  std::int64_t comp = 0, eq = 0;

  TwoChains() {
    browser = model.newChain("Firefox", app::kAllOutputs)->chain.id;
    all = model.newChain(app::kAllApps, app::kAllOutputs)->chain.id;
    comp = model.insertPlugin(browser, compressor(), std::nullopt, "Y29tcA==")->id;
    eq = model.insertPlugin(browser, equaliser(), std::nullopt, "ZXE=")->id;
  }

  std::vector<std::int64_t> ids(const std::string& chain) const {
    std::vector<std::int64_t> ids;
    for (const app::Plugin& plugin : model.findChain(chain)->plugins) ids.push_back(plugin.id);
    return ids;
  }
};

}  // namespace velt::testing
