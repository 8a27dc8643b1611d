// The unit calls: each goes straight to the method the component's Lookup gave for its selector.
#include "AudioUnitStandIn/AudioUnit.h"
#include "instance_record.h"

#define VELT_AU_CALL(method, ...)                                      \
  do {                                                                 \
    if (unit == nullptr) return kAudio_ParamError;                     \
    if (unit->methods.method == nullptr) return badComponentSelector;  \
    return unit->methods.method(unit->plug_in __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

extern "C" {

OSStatus AudioUnitInitialize(AudioUnit unit) { VELT_AU_CALL(initialize); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { VELT_AU_CALL(uninitialize); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable) {
  VELT_AU_CALL(get_property_info, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize) {
  if (outData == nullptr || ioDataSize == nullptr) return kAudio_ParamError;
  VELT_AU_CALL(get_property, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize) {
  VELT_AU_CALL(set_property, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
  if (proc == nullptr) return kAudio_ParamError;
  VELT_AU_CALL(add_listener, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
  VELT_AU_CALL(remove_listener, id, proc, userData);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
  if (outValue == nullptr) return kAudio_ParamError;
  VELT_AU_CALL(get_parameter, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) {
  VELT_AU_CALL(set_parameter, id, scope, element, value, bufferOffsetInFrames);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
  VELT_AU_CALL(reset, scope, element);
}

// Real-time: a null check and one indirect call.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frames, AudioBufferList* ioData) {
  if (timeStamp == nullptr || ioData == nullptr) return kAudio_ParamError;
  VELT_AU_CALL(render, ioActionFlags, timeStamp, outputBusNumber, frames, ioData);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame) {
  VELT_AU_CALL(midi_event, status, data1, data2, offsetSampleFrame);
}

}  // extern "C"
