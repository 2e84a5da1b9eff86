// The test plug-in's binary: only the two standard entry points are exported, and the
// plug-in record it hands out is complete before any suite exists.
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ofxImageEffect.h"

namespace {

// The bundle directory comes in as a compile-time macro, and the rest of the path is the folder a
// bundle uses for 64-bit Linux binaries.
const std::string kBinary = std::string(KORVANTA_OFX_TEST_BUNDLE) + "/Contents/Linux-x86-64/KorvantaTestGain.ofx";

// Runs nm over the file and gathers one name per output line. If the pipe can't be opened the set
// stays empty, which the comparison below reports as a mismatch.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only --format=just-symbols '" + path + "'";
  // With pclose as the deleter the pipe is closed on each way out of the function, and a null pipe
  // is never passed to it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return symbols;
  std::array<char, 512> line{};
  while (fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
    std::string symbol(line.data());
    while (!symbol.empty() && (symbol.back() == '\n' || symbol.back() == '\r')) symbol.pop_back();
    if (!symbol.empty()) symbols.insert(symbol);
  }
  return symbols;
}

TEST(OfxPluginBinary, ExportsOnlyTheTwoEntryPoints) {
  EXPECT_EQ(definedDynamicSymbols(kBinary), (std::set<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

TEST(OfxPluginBinary, ListsOneCompletePluginRecord) {
  // RTLD_NOW resolves undefined functions during loading, so an unresolved one fails here and not
  // at a later call.
  void* library = dlopen(kBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto count = reinterpret_cast<int (*)()>(dlsym(library, "OfxGetNumberOfPlugins"));
  auto get = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(library, "OfxGetPlugin"));
  ASSERT_NE(count, nullptr);
  ASSERT_NE(get, nullptr);

  ASSERT_EQ(count(), 1);
  const OfxPlugin* plugin = get(0);
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->pluginApi, kOfxImageEffectPluginApi);
  EXPECT_EQ(plugin->apiVersion, 1);
  EXPECT_STREQ(plugin->pluginIdentifier, "com.korvanta.test.gain");
  EXPECT_EQ(plugin->pluginVersionMajor, 1u);
  EXPECT_EQ(plugin->pluginVersionMinor, 0u);
  EXPECT_NE(plugin->setHost, nullptr);
  EXPECT_NE(plugin->mainEntry, nullptr);
  // With a count of 1 the sole valid index is 0, so the neighbours on both sides must give null.
  EXPECT_EQ(get(1), nullptr);
  EXPECT_EQ(get(-1), nullptr);
  dlclose(library);
}

}  // namespace
