// Font files are checked before stb_truetype reads them: the shipped font passes and draws; a damaged one,
// of any of the shapes below, is refused with the reason instead of sending stb past its data.
#include <gtest/gtest.h>

#include <stb/stb_truetype.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/FontFile.h"
#include "engine/render/UiRenderer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Iterators read the bytes raw, where formatted extraction would skip whitespace. A file that
// cannot be opened gives an empty vector, which the size check in the damage test catches before
// any offset is read.
Bytes ReadFont() {
    std::ifstream in(engine::UiRenderer::kDefaultFont, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// TrueType numbers are stored high byte first: bytes 0x01 0x02 read as 258. The caller must keep
// at + 1 inside the data.
std::uint32_t U16(const Bytes& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t U32(const Bytes& b, std::size_t at) { return (U16(b, at) << 16) | U16(b, at + 2); }
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xffff);
}

// The directory record of a table: where its offset and length are written.
std::size_t Record(const Bytes& b, const char* tag) {
    // The table count is at byte 4 and the 16-byte records start at byte 12, so record 2 starts at
    // 44.
    for (std::uint32_t i = 0, n = U16(b, 4); i < n; ++i)
        if (std::string(reinterpret_cast<const char*>(&b[12 + 16 * i]), 4) == tag) return 12 + 16 * i;
    ADD_FAILURE() << "no table " << tag;
    return 0;
}
// A record holds tag, checksum, offset and length, four bytes each, so the offset is 8 bytes in.
std::size_t TableAt(const Bytes& b, const char* tag) { return U32(b, Record(b, tag) + 8); }

// Where glyph g starts inside the file (the font's long or short glyph index).
std::size_t GlyphAt(const Bytes& b, std::uint32_t g) {
    const std::size_t loca = TableAt(b, "loca");
    const bool shortIndex = U16(b, TableAt(b, "head") + 50) == 0;
    // Short entries hold half the offset: 0x0100 means byte 512 of the glyf table. Long entries
    // hold it whole.
    return TableAt(b, "glyf") + (shortIndex ? U16(b, loca + 2 * g) * 2 : U32(b, loca + 4 * g));
}
std::uint32_t FirstComposite(const Bytes& b) {
    const std::uint32_t glyphs = U16(b, TableAt(b, "maxp") + 4);
    // Two equal offsets mean an empty glyph with no header to read. Otherwise the first 16 bits
    // are a signed contour count, negative for a composite. Asking for g + 1 is valid even for the
    // last glyph, as loca has one entry more than there are glyphs.
    for (std::uint32_t g = 0; g < glyphs; ++g)
        if (GlyphAt(b, g + 1) > GlyphAt(b, g) && (U16(b, GlyphAt(b, g)) & 0x8000)) return g;
    ADD_FAILURE() << "the font has no composite glyph";
    return 0;
}

TEST(FontFile, TheShippedFontPassesAndDraws) {
    std::string error;
    const auto font = engine::FontFile::Load(engine::UiRenderer::kDefaultFont, error);
    ASSERT_TRUE(font) << error;
    EXPECT_GT(font->glyphCount(), 1000);
    const float scale = stbtt_ScaleForPixelHeight(font->info(), 32.0f);
    int w = 0, h = 0, x = 0, y = 0;
    unsigned char* bitmap = stbtt_GetCodepointBitmap(font->info(), scale, scale, 0x00C9, &w, &h, &x, &y);  // 'É', a composite
    ASSERT_NE(bitmap, nullptr);
    int inked = 0;
    // Counts the pixels more than half covered, so a blank bitmap fails.
    for (int i = 0; i < w * h; ++i) inked += bitmap[i] > 128;
    EXPECT_GT(inked, 20);
    stbtt_FreeBitmap(bitmap, nullptr);
}

TEST(FontFile, DamagedFontsAreRefusedWithTheReason) {
    const Bytes good = ReadFont();
    ASSERT_GT(good.size(), 100000u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // The size is captured by value because the returned lambda outlives this call. The min keeps
    // a cut from ever lengthening the data.
    auto cutTo = [](std::size_t size) { return [size](Bytes& b) { b.resize(std::min(size, b.size())); }; };
    // The cuts stop at successive stages: 11 is one byte less than the 12-byte header, and 100
    // ends inside the sixth record, which spans bytes 92 to 107.
    const Case cases[] = {
        {"empty", cutTo(0), "too short to be a font"},
        {"cut inside the header", cutTo(11), "too short to be a font"},
        {"cut inside the table directory", cutTo(100), "the table directory is cut short"},
        {"cut after the directory", cutTo(1000), "lies past the end of the file"},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "lies past the end of the file"},
        {"one byte short", [](Bytes& b) { b.pop_back(); }, "lies past the end of the file"},
        {"not a font", [](Bytes& b) { b.assign(5000, 'x'); }, "not a TrueType font"},
        {"CFF outlines", [](Bytes& b) { Put32(b, 0, 0x4F54544F); }, "CFF outlines are not supported"},
        {"no glyph table", [](Bytes& b) { b[Record(b, "glyf")] = 'X'; }, "the required table 'glyf' is missing"},
        {"zero units per em", [](Bytes& b) { Put16(b, TableAt(b, "head") + 18, 0); }, "units per em is out of range"},
        {"no horizontal metrics", [](Bytes& b) { Put16(b, TableAt(b, "hhea") + 34, 0); },
         "the horizontal metrics count is out of range"},
        {"a glyph past its table",
         [](Bytes& b) {
             const bool shortIndex = U16(b, TableAt(b, "head") + 50) == 0;
             // Entry 10 is both the start of glyph 10 and the end of glyph 9.
             const std::size_t loca = TableAt(b, "loca") + (shortIndex ? 2 : 4) * 10;
             // The short form can reach no further than 65535 * 2 = 131070, so there the case
             // relies on a smaller glyf table.
             if (shortIndex) Put16(b, loca, 0xffff); else Put32(b, loca, 0x7fffffff);
         },
         "lies past the end of the 'glyf' table"},
        {"a composite that contains itself",
         [](Bytes& b) {
             const std::uint32_t g = FirstComposite(b);
             // Ten bytes of glyph header and two of component flags come before the index.
             Put16(b, GlyphAt(b, g) + 12, g);  // the first component's glyph
         },
         "nest too deep (or contain themselves)"},
        {"a character map of an unsupported format",
         [](Bytes& b) {
             const std::size_t cmap = TableAt(b, "cmap");
             // Every subtable is changed, so the result does not depend on which one the loader
             // picks. Subtable offsets count from the start of cmap.
             for (std::uint32_t i = 0, n = U16(b, cmap + 2); i < n; ++i)
                 Put16(b, cmap + U32(b, cmap + 4 + 8 * i + 4), 2);
         },
         "character map format 2 is not supported"},
        {"a character map past the end",
         [](Bytes& b) {
             const std::size_t cmap = TableAt(b, "cmap");
             // The value is 16 below 2^31, so adding the start of cmap also tests that the bounds
             // check does not overflow.
             for (std::uint32_t i = 0, n = U16(b, cmap + 2); i < n; ++i) Put32(b, cmap + 4 + 8 * i + 4, 0x7ffffff0);
         },
         "the character map lies past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one damage from hiding another.
        Bytes bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_EQ(engine::FontFile::FromBytes(bytes, error), nullptr);
        // Only part of the message is matched, so it may also carry details such as a table name.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(engine::FontFile::Load("/nonexistent/font.ttf", error), nullptr);
    EXPECT_EQ(error, "cannot open the file");
}

}  // namespace
