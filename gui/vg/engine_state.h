// The process-wide state of the counted engine: whether it runs, and its registered fonts.
#pragma once

#include <memory>
#include <string>

#include "gui/vg/font_face.h"
#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

bool engineRunning();
// Registers (or replaces) a font under a name; InsufficientCondition when the engine is stopped.
Result registerFont(const std::string& name, std::shared_ptr<const FontFace> face);
// nullptr when no font has that name.
std::shared_ptr<const FontFace> findFont(const std::string& name);

}  // namespace tvg::detail
