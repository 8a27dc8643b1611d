/* The Audio Unit version 2 component interface on Linux.
 *
 * Linux has no AudioToolbox. This header and the library behind it (libaudiounit_standin) stand in
 * for the part of it a host and a version 2 component need: the records, the numbers and the entry
 * points keep the published layouts and values, so a component written for the system compiles
 * against this header with no change beyond the two below.
 *
 * 1. CoreFoundation objects are libplist values. Wherever the system passes a CFStringRef,
 *    CFArrayRef, CFDictionaryRef, CFURLRef or CFPropertyListRef, this interface passes a plist_t:
 *      string  -> PLIST_STRING node (UTF-8)
 *      URL     -> PLIST_STRING node holding an absolute file-system path
 *      array   -> PLIST_ARRAY node
 *      dictionary, property list -> PLIST_DICT node (any node for a property list)
 *    Ownership follows the system's rules, with plist_free in place of CFRelease:
 *      - a value a caller receives from a property read (class info, factory presets, value
 *        strings, preset and parameter names, the view descriptor) belongs to the caller, who frees it;
 *      - a value a caller passes in (a name to register, class info to set, a string to read a value
 *        from) stays the caller's; the receiver copies what it keeps;
 *      - a parameter's name string (AudioUnitParameterInfo.cfNameString) is the caller's to free only
 *        when kAudioUnitParameterFlag_CFNameRelease is set, as on the system.
 *    The factory-preset array (kAudioUnitProperty_FactoryPresets) holds one PLIST_DICT per preset
 *    with the keys "presetNumber" (an integer node; libplist keeps a negative number as its 64-bit
 *    two's complement) and "presetName" (PLIST_STRING), in place of the system's array of AUPreset
 *    pointers.
 *
 * 2. The editor view (kAudioUnitProperty_CocoaUI, same number and layout): the "bundle location" is
 *    the path of a shared object and the "view class" is the name of a function in it of the type
 *    AudioUnitX11ViewFactory. The host loads the object, finds the function by name and calls it with
 *    its X11 display, the window to embed into and a preferred size; the function creates a child
 *    window of that parent for the unit and returns an AudioUnitX11View describing it. The host
 *    places the window in its editor area, follows the size the view gives its window, and calls the
 *    view's release function before it destroys its own window. The shared object stays loaded.
 *
 * Bundles: X.component/Contents/Info.plist (XML or binary) names the executable
 * Contents/MacOS/<CFBundleExecutable>, a shared object, and lists its components under
 * "AudioComponents" (dictionaries with type, subtype, manufacturer, name, version and
 * factoryFunction). The host looks the factory function up by name and registers it with
 * AudioComponentRegister.
 *
 * Threads: registration, instances, properties and listeners may be used from any thread; the
 * registry is guarded by one lock. AudioUnitRender and the parameter calls go straight to the
 * component: no lock, no allocation. Property listeners are called by the component itself, on the
 * thread where the property changed. Parameter listeners are called synchronously, on the thread that
 * calls AUParameterListenerNotify, before it returns (the host calls it from its main thread).
 */
#ifndef VELT_AUDIO_UNIT_STAND_IN_H
#define VELT_AUDIO_UNIT_STAND_IN_H

#include <stdint.h>
#include <plist/plist.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ------------------------------------------------------------------------------ */
typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef unsigned char Boolean;
typedef double Float64;
typedef float Float32;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int16_t SInt16;

typedef struct OpaqueAudioComponent* AudioComponent;
typedef struct ComponentInstanceRecord* AudioComponentInstance;
typedef AudioComponentInstance AudioUnit;

typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

/* ---- Status codes ----------------------------------------------------------------------------- */
enum {
  noErr = 0,
  kAudio_UnimplementedError = -4,
  kAudio_ParamError = -50,
  kAudio_MemFullError = -108,
  badComponentSelector = (OSStatus)0x80008001,
  kAudioUnitErr_InvalidProperty = -10879,
  kAudioUnitErr_InvalidParameter = -10878,
  kAudioUnitErr_InvalidElement = -10877,
  kAudioUnitErr_NoConnection = -10876,
  kAudioUnitErr_FailedInitialization = -10875,
  kAudioUnitErr_TooManyFramesToProcess = -10874,
  kAudioUnitErr_InvalidFile = -10871,
  kAudioUnitErr_FormatNotSupported = -10868,
  kAudioUnitErr_Uninitialized = -10867,
  kAudioUnitErr_InvalidScope = -10866,
  kAudioUnitErr_PropertyNotWritable = -10865,
  kAudioUnitErr_CannotDoInCurrentContext = -10863,
  kAudioUnitErr_InvalidPropertyValue = -10851,
  kAudioUnitErr_PropertyNotInUse = -10850,
  kAudioUnitErr_Initialized = -10849,
  kAudioComponentErr_InstanceInvalidated = -66749,
};

/* ---- Components ------------------------------------------------------------------------------- */
typedef struct AudioComponentDescription {
  OSType componentType;
  OSType componentSubType;
  OSType componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
} AudioComponentDescription;

enum {
  kAudioUnitType_Output = 0x61756f75,          /* 'auou' */
  kAudioUnitType_MusicDevice = 0x61756d75,     /* 'aumu' */
  kAudioUnitType_MusicEffect = 0x61756d66,     /* 'aumf' */
  kAudioUnitType_FormatConverter = 0x61756663, /* 'aufc' */
  kAudioUnitType_Effect = 0x61756678,          /* 'aufx' */
  kAudioUnitType_Mixer = 0x61756d78,           /* 'aumx' */
  kAudioUnitType_Panner = 0x6175706e,          /* 'aupn' */
  kAudioUnitType_Generator = 0x6175676e,       /* 'augn' */
};

/* A method of a component: the first argument is the plug-in interface pointer ("self"). */
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

typedef struct AudioComponentPlugInInterface {
  OSStatus (*Open)(void* self, AudioComponentInstance instance);
  OSStatus (*Close)(void* self);
  AudioComponentMethod (*Lookup)(SInt16 selector);
  void* reserved;
} AudioComponentPlugInInterface;

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(const AudioComponentDescription* desc);

/* Selectors a component's Lookup answers, with the method's arguments after "self". */
enum {
  kAudioUnitRange = 0x0000,
  kAudioUnitInitializeSelect = 0x0001,                         /* () */
  kAudioUnitUninitializeSelect = 0x0002,                       /* () */
  kAudioUnitGetPropertyInfoSelect = 0x0003,                    /* (id, scope, element, UInt32* size, Boolean* writable) */
  kAudioUnitGetPropertySelect = 0x0004,                        /* (id, scope, element, void* data, UInt32* size) */
  kAudioUnitSetPropertySelect = 0x0005,                        /* (id, scope, element, const void* data, UInt32 size) */
  kAudioUnitGetParameterSelect = 0x0006,                       /* (id, scope, element, AudioUnitParameterValue* value) */
  kAudioUnitSetParameterSelect = 0x0007,                       /* (id, scope, element, value, UInt32 frame offset) */
  kAudioUnitResetSelect = 0x0009,                              /* (scope, element) */
  kAudioUnitAddPropertyListenerSelect = 0x000A,                /* (id, proc, user data) */
  kAudioUnitRemovePropertyListenerSelect = 0x000B,             /* (id, proc) */
  kAudioUnitRenderSelect = 0x000E,                             /* (flags*, time stamp*, bus, frames, AudioBufferList*) */
  kAudioUnitAddRenderNotifySelect = 0x000F,
  kAudioUnitRemoveRenderNotifySelect = 0x0010,
  kAudioUnitScheduleParametersSelect = 0x0011,
  kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012, /* (id, proc, user data) */
  kMusicDeviceRange = 0x0100,
  kMusicDeviceMIDIEventSelect = 0x0101,                        /* (status, data1, data2, UInt32 frame offset) */
  kMusicDeviceSysExSelect = 0x0102,
};

/* ---- Properties and scopes -------------------------------------------------------------------- */
enum {
  kAudioUnitScope_Global = 0,
  kAudioUnitScope_Input = 1,
  kAudioUnitScope_Output = 2,
  kAudioUnitScope_Group = 3,
  kAudioUnitScope_Part = 4,
};

enum {
  kAudioUnitProperty_ClassInfo = 0,                  /* plist_t (PLIST_DICT), global */
  kAudioUnitProperty_SampleRate = 2,                 /* Float64 */
  kAudioUnitProperty_ParameterList = 3,              /* AudioUnitParameterID[] */
  kAudioUnitProperty_ParameterInfo = 4,              /* AudioUnitParameterInfo, element = parameter id */
  kAudioUnitProperty_StreamFormat = 8,               /* AudioStreamBasicDescription, input/output */
  kAudioUnitProperty_ElementCount = 11,              /* UInt32 */
  kAudioUnitProperty_Latency = 12,                   /* Float64 seconds, global */
  kAudioUnitProperty_SupportedNumChannels = 13,
  kAudioUnitProperty_MaximumFramesPerSlice = 14,     /* UInt32, global */
  kAudioUnitProperty_ParameterValueStrings = 16,     /* plist_t (PLIST_ARRAY of strings), element = parameter id */
  kAudioUnitProperty_TailTime = 20,                  /* Float64 */
  kAudioUnitProperty_BypassEffect = 21,              /* UInt32 */
  kAudioUnitProperty_SetRenderCallback = 23,         /* AURenderCallbackStruct, input */
  kAudioUnitProperty_FactoryPresets = 24,            /* plist_t (PLIST_ARRAY, see above), global */
  kAudioUnitProperty_CocoaUI = 31,                   /* AudioUnitCocoaViewInfo, global */
  kAudioUnitProperty_ParameterStringFromValue = 33,  /* AudioUnitParameterStringFromValue */
  kAudioUnitProperty_PresentPreset = 36,             /* AUPreset, global */
  kAudioUnitProperty_ParameterValueFromString = 38,  /* AudioUnitParameterValueFromString */
};

/* ---- Audio data ------------------------------------------------------------------------------- */
typedef struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  UInt32 mFormatID;
  UInt32 mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  UInt32 mReserved;
} AudioStreamBasicDescription;

enum { kAudioFormatLinearPCM = 0x6c70636d /* 'lpcm' */ };
enum {
  kAudioFormatFlagIsFloat = 1u << 0,
  kAudioFormatFlagIsBigEndian = 1u << 1,
  kAudioFormatFlagIsSignedInteger = 1u << 2,
  kAudioFormatFlagIsPacked = 1u << 3,
  kAudioFormatFlagIsAlignedHigh = 1u << 4,
  kAudioFormatFlagIsNonInterleaved = 1u << 5,
  kAudioFormatFlagIsNonMixable = 1u << 6,
};

typedef struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
} AudioBuffer;

typedef struct AudioBufferList {
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[1]; /* really mNumberBuffers of them */
} AudioBufferList;

typedef struct SMPTETime {
  SInt16 mSubframes;
  SInt16 mSubframeDivisor;
  UInt32 mCounter;
  UInt32 mType;
  UInt32 mFlags;
  SInt16 mHours;
  SInt16 mMinutes;
  SInt16 mSeconds;
  SInt16 mFrames;
} SMPTETime;

typedef struct AudioTimeStamp {
  Float64 mSampleTime;
  UInt64 mHostTime;
  Float64 mRateScalar;
  UInt64 mWordClockTime;
  SMPTETime mSMPTETime;
  UInt32 mFlags;
  UInt32 mReserved;
} AudioTimeStamp;

enum {
  kAudioTimeStampSampleTimeValid = 1u << 0,
  kAudioTimeStampHostTimeValid = 1u << 1,
  kAudioTimeStampRateScalarValid = 1u << 2,
  kAudioTimeStampWordClockTimeValid = 1u << 3,
  kAudioTimeStampSMPTETimeValid = 1u << 4,
};

typedef OSStatus (*AURenderCallback)(void* refCon, AudioUnitRenderActionFlags* actionFlags,
                                     const AudioTimeStamp* timeStamp, UInt32 busNumber, UInt32 frames,
                                     AudioBufferList* data);

typedef struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  void* inputProcRefCon;
} AURenderCallbackStruct;

typedef void (*AudioUnitPropertyListenerProc)(void* userData, AudioUnit unit, AudioUnitPropertyID id,
                                              AudioUnitScope scope, AudioUnitElement element);

/* ---- Parameters ------------------------------------------------------------------------------- */
typedef UInt32 AudioUnitParameterUnit;
enum {
  kAudioUnitParameterUnit_Generic = 0,
  kAudioUnitParameterUnit_Indexed = 1,
  kAudioUnitParameterUnit_Boolean = 2,
  kAudioUnitParameterUnit_Percent = 3,
  kAudioUnitParameterUnit_Seconds = 4,
  kAudioUnitParameterUnit_SampleFrames = 5,
  kAudioUnitParameterUnit_Phase = 6,
  kAudioUnitParameterUnit_Rate = 7,
  kAudioUnitParameterUnit_Hertz = 8,
  kAudioUnitParameterUnit_Cents = 9,
  kAudioUnitParameterUnit_RelativeSemiTones = 10,
  kAudioUnitParameterUnit_MIDINoteNumber = 11,
  kAudioUnitParameterUnit_MIDIController = 12,
  kAudioUnitParameterUnit_Decibels = 13,
  kAudioUnitParameterUnit_LinearGain = 14,
  kAudioUnitParameterUnit_Degrees = 15,
  kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
  kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
  kAudioUnitParameterUnit_Pan = 18,
  kAudioUnitParameterUnit_Meters = 19,
  kAudioUnitParameterUnit_AbsoluteCents = 20,
  kAudioUnitParameterUnit_Octaves = 21,
  kAudioUnitParameterUnit_BPM = 22,
  kAudioUnitParameterUnit_Beats = 23,
  kAudioUnitParameterUnit_Milliseconds = 24,
  kAudioUnitParameterUnit_Ratio = 25,
  kAudioUnitParameterUnit_CustomUnit = 26,
};

typedef UInt32 AudioUnitParameterOptions;
enum {
  kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
  kAudioUnitParameterFlag_OmitFromPresets = 1u << 13,
  kAudioUnitParameterFlag_PlotHistory = 1u << 14,
  kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
  kAudioUnitParameterFlag_HasClump = 1u << 20,
  kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
  kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
  kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
  kAudioUnitParameterFlag_NonRealTime = 1u << 24,
  kAudioUnitParameterFlag_CanRamp = 1u << 25,
  kAudioUnitParameterFlag_ExpertMode = 1u << 26,
  kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
  kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
  kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
  kAudioUnitParameterFlag_IsReadable = 1u << 30,
  kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

typedef struct AudioUnitParameterInfo {
  char name[52];
  plist_t unitName; /* string, for kAudioUnitParameterUnit_CustomUnit */
  UInt32 clumpID;
  plist_t cfNameString; /* string; see kAudioUnitParameterFlag_HasCFNameString and _CFNameRelease */
  AudioUnitParameterUnit unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  AudioUnitParameterOptions flags;
} AudioUnitParameterInfo;

typedef struct AudioUnitParameterStringFromValue {
  AudioUnitParameterID inParamID;
  const AudioUnitParameterValue* inValue;
  plist_t outString; /* string, the caller's to free */
} AudioUnitParameterStringFromValue;

typedef struct AudioUnitParameterValueFromString {
  AudioUnitParameterID inParamID;
  plist_t inString; /* string, stays the caller's */
  AudioUnitParameterValue outValue;
} AudioUnitParameterValueFromString;

typedef struct AUPreset {
  SInt32 presetNumber;
  plist_t presetName; /* string or NULL; read: the caller's to free; set: stays the caller's */
} AUPreset;

/* kAudioUnitProperty_CocoaUI: path of the view's shared object and the name of its factory function;
 * both strings are the caller's to free. */
typedef struct AudioUnitCocoaViewInfo {
  plist_t mCocoaAUViewBundleLocation;
  plist_t mCocoaAUViewClass[1];
} AudioUnitCocoaViewInfo;

/* The editor view a view factory makes (see the top of this file). */
typedef struct AudioUnitX11View {
  unsigned long window; /* X11 Window, a child of the parent the host gave */
  UInt32 width;         /* the size the view chose */
  UInt32 height;
  void* context;        /* the view's own */
  void (*release)(struct AudioUnitX11View* view); /* destroys the window and frees the record */
} AudioUnitX11View;

/* display is the host's Display*, parent the X11 Window to embed into. NULL on failure. */
typedef AudioUnitX11View* (*AudioUnitX11ViewFactory)(AudioUnit unit, void* display, unsigned long parent,
                                                     UInt32 preferredWidth, UInt32 preferredHeight);

/* ---- Parameter listeners (the system's AudioUnitUtilities) ------------------------------------ */
typedef struct AudioUnitParameter {
  AudioUnit mAudioUnit;
  AudioUnitParameterID mParameterID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
} AudioUnitParameter;

enum { kAUParameterListener_AnyParameter = 0xFFFFFFFFu };

typedef struct AUListenerBase* AUParameterListenerRef;
typedef void (*AUParameterListenerProc)(void* userData, void* object, const AudioUnitParameter* parameter,
                                        AudioUnitParameterValue value);

/* runLoop and runLoopMode are accepted and ignored: see "Threads" above. */
OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, void* runLoop, plist_t runLoopMode,
                          Float32 notificationInterval, AUParameterListenerRef* outListener);
OSStatus AUListenerDispose(AUParameterListenerRef listener);
OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter);
OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter);
/* Calls every listener registered for this parameter (or registered for, or notified with,
 * kAUParameterListener_AnyParameter) on the same unit, scope and element, except sendingListener. The
 * value passed is the parameter's current value, or 0 for kAUParameterListener_AnyParameter. */
OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter);

/* ---- Registry --------------------------------------------------------------------------------- */
/* Registers a factory for the process. name (a string, stays the caller's) may be NULL. Returns NULL
 * for a NULL description or factory, or when another factory already owns the same type, subtype and
 * manufacturer (registering the same factory again returns the component made the first time). */
AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, plist_t name, UInt32 version,
                                      AudioComponentFactoryFunction factory);
/* The next registered component after `after` (NULL: from the start) whose fields match desc; a zero
 * type, subtype or manufacturer in desc matches any. */
AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* desc);
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* outDesc);
OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion);
/* *outName is a string, the caller's to free. */
OSStatus AudioComponentCopyName(AudioComponent component, plist_t* outName);

/* Calls the factory, then Open. A NULL interface gives kAudioUnitErr_FailedInitialization; a failed
 * Open gives its status, after Close has let the component free itself. */
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance);
/* Close, then frees the instance. Parameter listener registrations on it are dropped. */
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);

/* ---- Units: each call goes to the component's method for the selector; a component without that
 * method answers badComponentSelector. ---------------------------------------------------------- */
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
/* Real-time: no lock, no allocation. */
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frames, AudioBufferList* ioData);
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);

#ifdef __cplusplus
}
#endif

#endif
