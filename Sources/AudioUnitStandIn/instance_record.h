// What the stand-in keeps for one component instance: its plug-in interface and the methods its
// Lookup gave for the selectors the dispatch serves.
#pragma once

#include "AudioUnitStandIn/AudioUnit.h"

struct ComponentInstanceRecord {
  AudioComponent component = nullptr;
  AudioComponentPlugInInterface* plug_in = nullptr;
  struct {
    OSStatus (*initialize)(void*) = nullptr;
    OSStatus (*uninitialize)(void*) = nullptr;
    OSStatus (*get_property_info)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32*,
                                  Boolean*) = nullptr;
    OSStatus (*get_property)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*, UInt32*) = nullptr;
    OSStatus (*set_property)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*,
                             UInt32) = nullptr;
    OSStatus (*get_parameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                              AudioUnitParameterValue*) = nullptr;
    OSStatus (*set_parameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                              AudioUnitParameterValue, UInt32) = nullptr;
    OSStatus (*reset)(void*, AudioUnitScope, AudioUnitElement) = nullptr;
    OSStatus (*add_listener)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*) = nullptr;
    OSStatus (*remove_listener)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*) = nullptr;
    OSStatus (*render)(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*) = nullptr;
    OSStatus (*midi_event)(void*, UInt32, UInt32, UInt32, UInt32) = nullptr;
  } methods;
};

// Forgets every parameter listener registration on this unit (parameter_listeners.cpp).
void velt_au_drop_parameter_listeners(AudioUnit unit);
