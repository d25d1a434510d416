// Font files: the bytes are checked as a font; one that passes is then drawn the way the UI draws text
// (metrics, glyph look-ups, boxes, bitmaps, kerning) through stb_truetype. A font that passes must never
// send the rasteriser outside its data (AddressSanitizer watches), recurse without end or allocate without
// bound; one that fails must say why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "engine/render/FontFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string error;
    const auto font = engine::FontFile::FromBytes(std::vector<unsigned char>(data, data + size), error);
    if (!font) {
        fuzz::Require(!error.empty(), "a refused font gives no reason");
        return 0;
    }
    stbtt_fontinfo* info = font->info();
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    std::vector<unsigned char> bitmap(64 * 64);
    // ASCII, a few accented (often composite) letters, the replacement character, something past the BMP.
    const int codepoints[] = {' ', 'A', 'g', 'W', '0', 0xC9, 0xE9, 0x11F, 0x2019, 0xFFFD, 0x1F600, 0xFFFF};
    for (const float pixels : {12.0f, 40.0f}) {
        const float scale = stbtt_ScaleForMappingEmToPixels(info, pixels);
        for (const int cp : codepoints) {
            (void)stbtt_FindGlyphIndex(info, cp);
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(info, cp, &advance, &bearing);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBox(info, cp, scale, scale, &x0, &y0, &x1, &y1);
            const int w = x1 - x0, h = y1 - y0;
            // As the UI does: a glyph that does not fit its atlas is not drawn.
            if (w > 0 && h > 0 && w <= 64 && h <= 64) stbtt_MakeCodepointBitmap(info, bitmap.data(), w, h, w, scale, scale, cp);
            (void)stbtt_GetCodepointKernAdvance(info, 'A', cp);
        }
    }
    // Every glyph's outline, by index, as far as a few hundred.
    for (int g = 0; g < std::min(font->glyphCount(), 300); ++g) {
        stbtt_vertex* vertices = nullptr;
        const int n = stbtt_GetGlyphShape(info, g, &vertices);
        fuzz::Require(n >= 0, "a glyph shape with a negative count");
        stbtt_FreeShape(info, vertices);
    }
    return 0;
}
