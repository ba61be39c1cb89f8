// CLAP note, note-off, choke and MIDI events as the engine's note events.
#pragma once

#include "engine/core/engine.h"
#include "plugin/clap/clap_abi.h"

namespace orvane::plugin {

// Fills `out` (type, note, value; offset 0) from one event of the core space
// and answers true, or answers false for every event that carries no note
// data: other types, other spaces, records shorter than their type, system
// MIDI messages and controllers other than wheel, sustain and all-notes-off.
// MIDI data bytes count with their low 7 bits only.
bool noteEventOf(const ClapEventHeader& event, NoteEvent& out);

}  // namespace orvane::plugin
