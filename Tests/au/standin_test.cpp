// The Audio Unit system layer on its own: record layouts, the registry, instances, dispatch and
// parameter listeners, against the in-tree test components.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "AudioUnitStandIn/AudioUnit.h"

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include <X11/Xlib.h>

namespace {

// The published layouts on a 64-bit system.
static_assert(sizeof(AudioComponentDescription) == 20);
static_assert(sizeof(AudioStreamBasicDescription) == 40);
static_assert(sizeof(AudioBuffer) == 16);
static_assert(offsetof(AudioBufferList, mBuffers) == 8 && sizeof(AudioBufferList) == 24);
static_assert(sizeof(SMPTETime) == 24 && sizeof(AudioTimeStamp) == 64);
static_assert(offsetof(AudioTimeStamp, mFlags) == 56);
static_assert(sizeof(AudioUnitParameterInfo) == 104);
static_assert(offsetof(AudioUnitParameterInfo, cfNameString) == 72 && offsetof(AudioUnitParameterInfo, flags) == 96);
static_assert(sizeof(AUPreset) == 16 && sizeof(AURenderCallbackStruct) == 16);
static_assert(sizeof(AudioUnitParameterStringFromValue) == 24 && sizeof(AudioUnitParameterValueFromString) == 24);
static_assert(sizeof(AudioUnitCocoaViewInfo) == 16);
static_assert(sizeof(AudioUnitParameter) == 24);

const std::string kComponents = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/";

template <typename F>
F factory_in(const std::string& bundle, const char* symbol) {
  void* handle = dlopen((kComponents + bundle + ".component/Contents/MacOS/" + bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  return handle ? reinterpret_cast<F>(dlsym(handle, symbol)) : nullptr;
}

AudioComponentDescription describe(OSType type, OSType subtype, OSType maker) { return {type, subtype, maker, 0, 0}; }

constexpr OSType kVelt = 0x56656c74;   // 'Velt'
constexpr OSType kPairA = 0x50724131;  // 'PrA1'
constexpr OSType kPairB = 0x50724232;  // 'PrB2'
constexpr OSType kOpenFails = 0x4f70466c;  // 'OpFl'
constexpr OSType kGainDelay = 0x476e446c;  // 'GnDl'

struct PairComponents : ::testing::Test {
  void SetUp() override {
    auto a = factory_in<AudioComponentFactoryFunction>("Pair", "VeltPairAFactory");
    auto b = factory_in<AudioComponentFactoryFunction>("Pair", "VeltPairBFactory");
    ASSERT_TRUE(a && b);
    plist_t name = plist_new_string("Velt: Pair A");
    auto desc_a = describe(kAudioUnitType_Effect, kPairA, kVelt);
    pair_a = AudioComponentRegister(&desc_a, name, 0x00010000, a);
    plist_free(name);
    auto desc_b = describe(kAudioUnitType_MusicEffect, kPairB, kVelt);
    pair_b = AudioComponentRegister(&desc_b, nullptr, 7, b);
    ASSERT_TRUE(pair_a && pair_b);
    b_factory = b;
  }
  AudioComponent pair_a = nullptr, pair_b = nullptr;
  AudioComponentFactoryFunction b_factory = nullptr;
};

TEST_F(PairComponents, RegisteringTheSameFactoryAgainGivesTheSameComponentAndAnotherFactoryIsRefused) {
  auto desc_b = describe(kAudioUnitType_MusicEffect, kPairB, kVelt);
  EXPECT_EQ(AudioComponentRegister(&desc_b, nullptr, 7, b_factory), pair_b);
  auto other = factory_in<AudioComponentFactoryFunction>("Pair", "VeltPairAFactory");
  EXPECT_EQ(AudioComponentRegister(&desc_b, nullptr, 7, other), nullptr);
  EXPECT_EQ(AudioComponentRegister(nullptr, nullptr, 7, other), nullptr);
  EXPECT_EQ(AudioComponentRegister(&desc_b, nullptr, 7, nullptr), nullptr);
}

TEST_F(PairComponents, FindNextMatchesWithZeroAsWildcardAndWalksOnFromAComponent) {
  auto any_velt = describe(0, 0, kVelt);
  std::vector<AudioComponent> found;
  for (AudioComponent c = AudioComponentFindNext(nullptr, &any_velt); c; c = AudioComponentFindNext(c, &any_velt))
    found.push_back(c);
  EXPECT_NE(std::find(found.begin(), found.end(), pair_a), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), pair_b), found.end());
  auto only_b = describe(kAudioUnitType_MusicEffect, 0, 0);
  EXPECT_EQ(AudioComponentFindNext(nullptr, &only_b), pair_b);
  auto none = describe(kAudioUnitType_Effect, kPairB, kVelt);
  EXPECT_EQ(AudioComponentFindNext(nullptr, &none), nullptr);

  AudioComponentDescription d{};
  UInt32 version = 0;
  plist_t name = nullptr;
  ASSERT_EQ(AudioComponentGetDescription(pair_a, &d), noErr);
  EXPECT_EQ(d.componentSubType, kPairA);
  ASSERT_EQ(AudioComponentGetVersion(pair_a, &version), noErr);
  EXPECT_EQ(version, 0x00010000u);
  ASSERT_EQ(AudioComponentCopyName(pair_a, &name), noErr);
  EXPECT_STREQ(plist_get_string_ptr(name, nullptr), "Velt: Pair A");
  plist_free(name);
}

TEST_F(PairComponents, UnitCallsReachTheComponentAndUnansweredSelectorsSaySo) {
  AudioUnit unit = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(pair_a, &unit), noErr);
  EXPECT_EQ(AudioComponentInstanceGetComponent(unit), pair_a);
  AudioUnitParameterValue gain = 1;
  ASSERT_EQ(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, -6.0f, 0), noErr);
  ASSERT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &gain), noErr);
  EXPECT_FLOAT_EQ(gain, -6.0f);
  EXPECT_EQ(AudioUnitGetParameter(unit, 99, kAudioUnitScope_Global, 0, &gain), kAudioUnitErr_InvalidParameter);
  UInt32 size = 0;
  Boolean writable = true;
  ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &size, &writable), noErr);
  EXPECT_EQ(size, sizeof(Float64));
  EXPECT_FALSE(writable);
  EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 0), badComponentSelector);
  EXPECT_EQ(AudioUnitInitialize(nullptr), kAudio_ParamError);
  EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

TEST(ComponentInstances, AFailingOpenGivesItsStatusAndNoInstance) {
  auto f = factory_in<AudioComponentFactoryFunction>("OpenFails", "VeltOpenFailsFactory");
  ASSERT_TRUE(f);
  auto desc = describe(kAudioUnitType_Effect, kOpenFails, kVelt);
  AudioComponent c = AudioComponentRegister(&desc, nullptr, 0, f);
  ASSERT_NE(c, nullptr);
  AudioUnit unit = reinterpret_cast<AudioUnit>(0x1);
  EXPECT_EQ(AudioComponentInstanceNew(c, &unit), kAudioUnitErr_FailedInitialization);
  EXPECT_EQ(unit, nullptr);
}

struct Heard {
  std::vector<std::pair<AudioUnitParameterID, float>> calls;
  static void proc(void* self, void*, const AudioUnitParameter* p, AudioUnitParameterValue v) {
    static_cast<Heard*>(self)->calls.emplace_back(p->mParameterID, v);
  }
};

TEST_F(PairComponents, ParameterListenersHearTheirParameterAndAnyButNotTheirOwnNotifications) {
  AudioUnit unit = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(pair_a, &unit), noErr);
  Heard gain_only, everything;
  AUParameterListenerRef l1 = nullptr, l2 = nullptr;
  ASSERT_EQ(AUListenerCreate(&Heard::proc, &gain_only, nullptr, nullptr, 0, &l1), noErr);
  ASSERT_EQ(AUListenerCreate(&Heard::proc, &everything, nullptr, nullptr, 0, &l2), noErr);
  AudioUnitParameter gain{unit, 0, kAudioUnitScope_Global, 0};
  AudioUnitParameter any{unit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
  AudioUnitParameter delay{unit, 1, kAudioUnitScope_Global, 0};
  ASSERT_EQ(AUListenerAddParameter(l1, nullptr, &gain), noErr);
  ASSERT_EQ(AUListenerAddParameter(l2, nullptr, &any), noErr);

  AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, -3.0f, 0);
  AUParameterListenerNotify(nullptr, nullptr, &gain);
  AUParameterListenerNotify(nullptr, nullptr, &delay);
  AUParameterListenerNotify(l2, nullptr, &any);  // l2 sends: only l1 hears
  ASSERT_EQ(gain_only.calls.size(), 2u);
  EXPECT_EQ(gain_only.calls[0], std::make_pair(AudioUnitParameterID{0}, -3.0f));
  EXPECT_EQ(gain_only.calls[1].first, kAUParameterListener_AnyParameter);
  ASSERT_EQ(everything.calls.size(), 2u);
  EXPECT_EQ(everything.calls[1].first, 1u);

  EXPECT_EQ(AUListenerRemoveParameter(l1, nullptr, &gain), noErr);
  EXPECT_EQ(AUListenerRemoveParameter(l1, nullptr, &gain), kAudio_ParamError);
  // Disposing of the unit drops what was registered on it: nothing is called with a stale unit.
  AudioComponentInstanceDispose(unit);
  AUParameterListenerNotify(nullptr, nullptr, &any);
  EXPECT_EQ(everything.calls.size(), 2u);
  AUListenerDispose(l1);
  AUListenerDispose(l2);
}

TEST(EditorView, TheViewDescriptorNamesAFactoryThatMakesAChildWindowAtTheSizeItChooses) {
  auto f = factory_in<AudioComponentFactoryFunction>("GainDelay", "VeltGainDelayFactory");
  ASSERT_TRUE(f);
  auto desc = describe(kAudioUnitType_Effect, kGainDelay, kVelt);
  AudioComponent c = AudioComponentRegister(&desc, nullptr, 0, f);
  ASSERT_NE(c, nullptr);
  AudioUnit unit = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(c, &unit), noErr);

  AudioUnitCocoaViewInfo info{};
  UInt32 size = sizeof(info);
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size), noErr);
  const std::string library = plist_get_string_ptr(info.mCocoaAUViewBundleLocation, nullptr);
  const std::string symbol = plist_get_string_ptr(info.mCocoaAUViewClass[0], nullptr);
  plist_free(info.mCocoaAUViewBundleLocation);
  plist_free(info.mCocoaAUViewClass[0]);
  EXPECT_EQ(library, kComponents + "GainDelay.component/Contents/MacOS/GainDelay");
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto make_view = reinterpret_cast<AudioUnitX11ViewFactory>(dlsym(handle, symbol.c_str()));
  ASSERT_NE(make_view, nullptr) << symbol;

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "needs an X server (the tests run under xvfb-run)";
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  AudioUnitX11View* view = make_view(unit, display, parent, 800, 600);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width, 640u);
  EXPECT_EQ(view->height, 480u);
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(display, view->window, &root, &up, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(up, parent);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, view->window, &attributes);
  EXPECT_EQ(attributes.width, 640);
  view->release(view);
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  dlclose(handle);
  AudioComponentInstanceDispose(unit);
}

}  // namespace
