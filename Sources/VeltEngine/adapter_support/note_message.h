// A live MIDI channel message read as a note, the one reading both formats turn into their own note
// events: note-on with a velocity of 1 or more; note-off, or note-on with velocity 0. Anything else is
// not a note.
#pragma once

#include <cstdint>

#include "adapter.h"

namespace mosk {

struct NoteMessage {
  bool on = false;
  std::int16_t channel = 0;   // 0 to 15
  std::int16_t key = 0;       // 0 to 127
  std::uint8_t velocity = 0;  // 0 to 127; 0 for a note-off
};

// Real-time: false for a message that is not a note.
inline bool read_note_RT(const LiveMidiEvent& midi, NoteMessage& note) {
  const std::uint8_t kind = midi.status & 0xF0;
  const bool note_on = kind == 0x90 && midi.data2 != 0;
  const bool note_off = kind == 0x80 || (kind == 0x90 && midi.data2 == 0);
  if (!note_on && !note_off) return false;
  note.on = note_on;
  note.channel = static_cast<std::int16_t>(midi.status & 0x0F);
  note.key = static_cast<std::int16_t>(midi.data1);
  note.velocity = note_on ? midi.data2 : 0;
  return true;
}

}  // namespace mosk
