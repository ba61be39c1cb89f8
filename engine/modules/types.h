// Builders of the fifteen module types, one per type, named after it.
#pragma once

#include "engine/core/module.h"

namespace orvane::modules {

ModuleType gainType();
ModuleType mixType();
ModuleType widthType();
ModuleType filterType();
ModuleType saturatorType();
ModuleType compressorType();
ModuleType delayType();
ModuleType chorusType();
ModuleType reverbType();
ModuleType synthType();
ModuleType modulatorType();
ModuleType splitType();
ModuleType pitchType();
ModuleType ampType();
ModuleType dspType();

}  // namespace orvane::modules
