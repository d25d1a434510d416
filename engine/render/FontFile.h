#pragma once
// A TrueType font in memory, checked before stb_truetype reads it.
//
// stb_truetype trusts its input: it follows the offsets a font file gives without looking where they land,
// so a truncated or damaged file (a half-written download, a broken package) makes it read past the end of
// the data or recurse for ever. FontFile checks every table and offset stb follows from the file before the
// font is used, and keeps zeros after the data, past the farthest place stb's bounded 16-bit offsets can reach
// from a checked table: whatever a font that passed says, stb reads inside the buffer.
//
// Only TrueType outlines ('glyf') are taken; CFF fonts are refused (stb's CFF reader takes a table to be
// 512 MB long).
#include <memory>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace engine {

class FontFile {
public:
    // The font file at `path` (its first font, for a collection). None with `error` saying why when it is
    // missing, unreadable or fails the checks.
    static std::unique_ptr<FontFile> Load(const std::string& path, std::string& error);
    static std::unique_ptr<FontFile> FromBytes(std::vector<unsigned char> bytes, std::string& error);

    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // For stb_truetype's calls; valid as long as this FontFile.
    stbtt_fontinfo* info() const { return info_.get(); }
    int glyphCount() const { return glyphs_; }

private:
    FontFile();
    std::vector<unsigned char> data_;  // the file, then zeros
    std::unique_ptr<stbtt_fontinfo> info_;
    int glyphs_ = 0;
};

}  // namespace engine
