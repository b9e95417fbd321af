#pragma once

// The note glyphs (clefs, rests, note heads, accidentals, flags), drawn as shapes at any scale, and the
// note-value pictures of the note-length buttons.

#include "platform/Color.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"

#include <cstdint>
#include <memory>

namespace zel::notes {

// Glyph kinds by the staff's draw-object type codes; the insert mark's larger sharp and flat have their own.
enum : int32_t { GlyphMarkSharp = 1015, GlyphMarkFlat = 1016 };

// The nominal size (at line height 8) of a glyph type; false for a type that has no glyph.
bool glyphSize(int32_t type, int& width, int& height);

// Draws the glyph with its top-left corner at (x, y), scaled by `scale`, in colour c.
void drawGlyph(plat::Graphics& g, int32_t type, double x, double y, double scale, plat::Color c);

// A 38 x 38 picture of a note value (1..32) with 0..2 dots, white around it; made once per value.
std::shared_ptr<plat::Picture> noteValuePicture(int32_t noteLength, int32_t dots);

} // namespace zel::notes
