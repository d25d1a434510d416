/*
 * Turns the bytes of a TrueType file into a FontFile that stb_truetype can read, after checking
 * the offsets and counts stb would follow without bounds checks of its own. Load reads the file
 * and hands over to FromBytes, which adds a tail of zeros, runs a Checker over the buffer and
 * calls stbtt_InitFont only when that finds nothing wrong. Inside the checker, the table directory
 * comes first, then the global counts, then glyphs, character map and kerning, since the later
 * steps index by what the earlier ones stored. Failures travel as text: an empty string means the
 * step passed, and the first message ends the load with a null result.
 */
#include "engine/render/FontFile.h"

#include <fmt/format.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

namespace engine {

namespace {

// stb follows 16-bit offsets and counts from a table's start (cmap's segment arrays, a glyph's points, the
// horizontal metrics, GPOS's lookups and coverage): from a table that lies inside the file, none of those
// reaches further than about a megabyte past it. The zeros make such a read land in the buffer.
constexpr std::size_t kPadding = std::size_t{4} << 20;
// Composite glyphs are drawn by recursion in stb; real fonts nest two or three deep.
constexpr int kMaxCompositeDepth = 16;
// Points a glyph may expand to, its composites counted out: enough for any real glyph, not for a bomb.
constexpr std::uint64_t kMaxGlyphPoints = std::uint64_t{1} << 20;

// Packs four characters with the first in the top byte, the order in which U32 reads a tag from
// the file, so the two compare directly: "cmap" is 0x636d6170. The array size of 5 counts the
// closing zero.
constexpr std::uint32_t Tag(const char (&t)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// A directory entry. The offset counts from the start of the file, also for a font inside a
// collection.
struct Table {
    std::uint32_t offset = 0, length = 0;
    bool found = false;
};

// Checks one font against what stb reads. Every read goes through Has first (or is a bounded step from a
// checked place into the padding).
class Checker {
public:
    // Keeps a pointer into the buffer, not a copy, so the vector must outlive the checker and not
    // be resized meanwhile. `size` is the file's length without the padding.
    Checker(const std::vector<unsigned char>& padded, std::size_t size) : d_(padded.data()), size_(size), end_(padded.size()) {}

    // Returns an empty string when the font passes. The two outputs are written only then.
    std::string Check(std::uint32_t& fontStart, int& glyphs) {
        if (size_ < 12) return "the file is too short to be a font";
        std::uint32_t start = 0;
        if (U32(0) == Tag("ttcf")) {
            if (size_ < 16 || (U32(4) != 0x00010000 && U32(4) != 0x00020000)) return "a damaged font collection header";
            // The count is read as signed, so a value of 2^31 or more is refused along with zero.
            if (static_cast<std::int32_t>(U32(8)) < 1) return "the font collection holds no font";
            start = U32(12);
            if (!Has(start, 12)) return "the collection's first font lies past the end of the file";
        }
        const std::uint32_t version = U32(start);
        if (version == Tag("OTTO")) return "CFF outlines are not supported (TrueType only)";
        if (version != 0x00010000 && version != Tag("true")) return "not a TrueType font";
        const std::uint32_t tables = U16(start + 4);
        // The directory is a 12-byte header followed by 16 bytes a table: 10 tables need 172 bytes
        // from `start`.
        if (!Has(start + 12, std::uint64_t{16} * tables)) return "the table directory is cut short";
        for (std::uint32_t i = 0; i < tables; ++i) {
            const std::uint64_t record = start + 12 + std::uint64_t{16} * i;
            const std::uint32_t tag = U32(record), offset = U32(record + 8), length = U32(record + 12);
            // Holds for tables nobody reads as well. From here on, a check against a table's own
            // length is also a check against the file.
            if (!Has(offset, length))
                return fmt::format("the table '{}' lies past the end of the file (truncated?)", TagText(tag));
            Table& t = tables_[tag];
            if (!t.found) t = {offset, length, true};  // stb takes the first of a tag
        }
        // Past this loop Find returns a real entry for these seven tags. GPOS is optional and is
        // looked up on its own.
        for (const std::uint32_t tag :
             {Tag("cmap"), Tag("head"), Tag("hhea"), Tag("hmtx"), Tag("maxp"), Tag("loca"), Tag("glyf")})
            if (!tables_.count(tag)) return fmt::format("the required table '{}' is missing", TagText(tag));

        const Table head = Find("head"), maxp = Find("maxp"), hhea = Find("hhea"), hmtx = Find("hmtx");
        if (head.length < 54) return "the 'head' table is too short";
        // stb divides by this when it scales to an em size, so zero must not get through.
        const std::uint32_t unitsPerEm = U16(head.offset + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) return fmt::format("{} units per em is out of range", unitsPerEm);
        locFormat_ = U16(head.offset + 50);
        if (locFormat_ > 1) return "the glyph index format is unknown";
        if (maxp.length < 6) return "the 'maxp' table is too short";
        glyphs_ = U16(maxp.offset + 4);
        if (glyphs_ == 0) return "the font has no glyphs";
        if (hhea.length < 36) return "the 'hhea' table is too short";
        // The first `longMetrics` glyphs have 4 bytes each, the rest 2: 100 glyphs with 90 long
        // ones need 360 + 20 = 380 bytes. The upper limit also keeps the unsigned subtraction
        // below from wrapping, and the lower one is needed because the short entries share the
        // last long one's advance.
        const std::uint32_t longMetrics = U16(hhea.offset + 34);
        if (longMetrics < 1 || longMetrics > glyphs_) return "the horizontal metrics count is out of range";
        if (hmtx.length < std::uint64_t{4} * longMetrics + std::uint64_t{2} * (glyphs_ - longMetrics))
            return "the 'hmtx' table is too short";

        // Needs locFormat_ and glyphs_, so it cannot move above the 'head' and 'maxp' checks.
        if (std::string e = CheckGlyphs(); !e.empty()) return e;
        if (std::string e = CheckCmap(); !e.empty()) return e;
        if (std::string e = CheckGpos(); !e.empty()) return e;
        fontStart = start;
        glyphs = static_cast<int>(glyphs_);
        return {};
    }

private:
    // Tests against the real file size, not the padded one. Subtracting after the first comparison
    // avoids a sum that could wrap: in a file of 100 bytes, 10 bytes at 90 pass and 11 do not.
    bool Has(std::uint64_t at, std::uint64_t length) const { return at <= size_ && length <= size_ - at; }
    // Reads inside the padded buffer; a place past it reads as zero (it is never one stb reaches).
    std::uint32_t U8(std::uint64_t at) const { return at < end_ ? d_[at] : 0; }
    // Font files are big-endian: the bytes 1, 2 read as 258.
    std::uint32_t U16(std::uint64_t at) const { return (U8(at) << 8) | U8(at + 1); }
    // The cast to 16 bits brings the sign back: 0xffff becomes -1, which as a contour count marks
    // a composite glyph.
    std::int32_t S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::uint64_t at) const { return (U16(at) << 16) | U16(at + 2); }
    Table Find(const char (&tag)[5]) const {
        auto it = tables_.find(Tag(tag));
        return it == tables_.end() ? Table{} : it->second;
    }
    // Bytes that are not printable ASCII become '?', as a damaged directory can hold anything and
    // the tag goes into an error message.
    static std::string TagText(std::uint32_t tag) {
        std::string text;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = static_cast<char>((tag >> shift) & 0xff);
            text += (c >= 0x20 && c < 0x7f) ? c : '?';
        }
        return text;
    }

    std::string CheckGlyphs() {
        const Table loca = Find("loca"), glyf = Find("glyf");
        const std::uint64_t entry = locFormat_ == 0 ? 2 : 4;
        // One entry more than there are glyphs: the last marks where the final glyph ends.
        if (loca.length < entry * (glyphs_ + 1)) return "the 'loca' table is too short for the glyph count";
        starts_.resize(glyphs_ + 1);
        for (std::uint32_t i = 0; i <= glyphs_; ++i) {
            const std::uint64_t at = loca.offset + entry * i;
            // The short format stores half the byte offset, so an entry of 50 means byte 100.
            starts_[i] = locFormat_ == 0 ? std::uint64_t{U16(at)} * 2 : U32(at);
            if (starts_[i] > glyf.length) return fmt::format("glyph {} lies past the end of the 'glyf' table", i);
            // Keeps the length taken below, a difference of unsigned values, from wrapping.
            if (i > 0 && starts_[i] < starts_[i - 1]) return fmt::format("glyph {} starts before the one before it", i);
        }
        children_.assign(glyphs_, {});
        points_.assign(glyphs_, 0);
        for (std::uint32_t g = 0; g < glyphs_; ++g) {
            const std::uint64_t length = starts_[g + 1] - starts_[g];
            if (length == 0) continue;  // an empty glyph (the space)
            if (std::string e = CheckGlyph(g, glyf.offset + starts_[g], length); !e.empty())
                return fmt::format("glyph {}: {}", g, e);
        }
        // Starts only after the loop above has gone through the whole font, because a component
        // may name a glyph with a higher index, whose points and children must be known by then.
        depth_.assign(glyphs_, 0);
        total_.assign(glyphs_, 0);
        for (std::uint32_t g = 0; g < glyphs_; ++g)
            if (std::string e = Expand(g, 0); !e.empty()) return fmt::format("glyph {}: {}", g, e);
        return {};
    }

    // Records the glyph's own point count or its list of components. With a contour count of zero
    // both stay empty.
    std::string CheckGlyph(std::uint32_t g, std::uint64_t at, std::uint64_t length) {
        if (length < 10) return "its header is cut short";
        const std::int32_t contours = S16(at);
        if (contours > 0) {
            const std::uint64_t ends = at + 10;
            // The 10-byte header, 2 bytes for each contour's last point, and 2 for the length of
            // the instructions.
            std::uint64_t used = 10 + std::uint64_t{2} * static_cast<std::uint32_t>(contours) + 2;
            if (used > length) return "its contour ends are cut short";
            // Contour ends are point indices, so the last one plus one is the number of points.
            const std::uint64_t count = std::uint64_t{U16(ends + 2 * (contours - 1))} + 1;
            used += U16(ends + 2 * contours);  // the instructions
            std::uint64_t xBytes = 0, yBytes = 0, flagsSeen = 0;
            while (flagsSeen < count) {
                if (used >= length) return "its point flags are cut short";
                const std::uint32_t flags = U8(at + used++);
                std::uint64_t times = 1;
                // Bit 8 says a repeat count follows: a flag with a count of 3 covers 4 points. The
                // clamp below stops a run from covering more points than the glyph has.
                if (flags & 8) {
                    if (used >= length) return "its point flags are cut short";
                    times += U8(at + used++);
                }
                times = std::min(times, count - flagsSeen);
                // A coordinate takes 1 byte when its short bit is set, none when it repeats the
                // previous value, else 2. Four points with flag 2 set need 4 bytes of x; with
                // neither 2 nor 16 they need 8.
                xBytes += times * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
                yBytes += times * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
                flagsSeen += times;
            }
            if (used + xBytes + yBytes > length) return "its point coordinates are cut short";
            points_[g] = count;
        } else if (contours < 0) {
            std::uint64_t used = 10;
            for (bool more = true; more;) {
                if (used + 4 > length) return "a component is cut short";
                const std::uint32_t flags = U16(at + used), child = U16(at + used + 2);
                used += 4;
                if (!(flags & 2)) return "a component placed by matching points is not supported";
                // Two offsets, as words or as bytes, then an optional transform of one, two or
                // four 2-byte numbers. Each round moves `used` on by at least 6, so the loop ends
                // within the glyph's length.
                used += (flags & 1) ? 4 : 2;
                if (flags & 8) used += 2;
                else if (flags & 64) used += 4;
                else if (flags & 128) used += 8;
                if (used > length) return "a component is cut short";
                // Must hold before Expand, which uses these numbers as indices.
                if (child >= glyphs_) return fmt::format("a component names glyph {} of {}", child, glyphs_);
                children_[g].push_back(child);
                more = flags & 32;
            }
        }
        return {};
    }

    // The nesting depth and point count of glyph g, its components counted out.
    std::string Expand(std::uint32_t g, int depth) {
        if (depth > kMaxCompositeDepth) return "its components nest too deep (or contain themselves)";
        if (depth_[g] > 0) return {};
        std::uint64_t total = points_[g];
        for (const std::uint32_t child : children_[g]) {
            if (std::string e = Expand(child, depth + 1); !e.empty()) return e;
            // A child worked out earlier returns at once without walking its own components, so
            // its stored depth is added here: one of depth 3 met at level 14 gives 17 and is
            // refused.
            if (depth + depth_[child] > kMaxCompositeDepth) return "its components nest too deep (or contain themselves)";
            total += total_[child];
            // Tested after each addition, so the sum stays far from overflowing. A 1000-point
            // child may be used 1048 times; the 1049th brings 1,049,000 points, over the limit of
            // 1,048,576.
            if (total > kMaxGlyphPoints) return "its components make too many points";
            depth_[g] = std::max(depth_[g], depth_[child] + 1);
        }
        depth_[g] = std::max(depth_[g], 1);
        total_[g] = total;
        return {};
    }

    std::string CheckCmap() {
        const Table cmap = Find("cmap");
        if (cmap.length < 4) return "the 'cmap' table is too short";
        const std::uint32_t records = U16(cmap.offset + 2);
        if (cmap.length < 4 + std::uint64_t{8} * records) return "the 'cmap' records are cut short";
        // The record stb picks: the last Unicode one (Microsoft BMP or full, or any Unicode platform one).
        std::uint64_t chosen = 0;
        // No break on a match, so a later record replaces an earlier one.
        for (std::uint32_t i = 0; i < records; ++i) {
            const std::uint64_t r = cmap.offset + 4 + std::uint64_t{8} * i;
            const std::uint32_t platform = U16(r), encoding = U16(r + 2);
            if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) chosen = cmap.offset + std::uint64_t{U32(r + 4)};
        }
        if (chosen == 0) return "the font maps no Unicode characters";
        if (!Has(chosen, 4)) return "the character map lies past the end of the file";
        switch (U16(chosen)) {
            case 0:
                if (!Has(chosen, 6 + 256)) return "the character map is cut short";
                return {};
            case 4: {
                if (!Has(chosen, 14)) return "the character map is cut short";
                // The field holds twice the segment count. Four arrays of 2 bytes a segment
                // follow, with 16 bytes of fixed fields around them: a stored 20 means 10 segments
                // and 96 bytes.
                const std::uint64_t segments = U16(chosen + 6) / 2;
                if (!Has(chosen, 16 + 8 * segments)) return "the character map's segments are cut short";
                return {};
            }
            case 6:
                if (!Has(chosen, 10) || !Has(chosen + 10, std::uint64_t{2} * U16(chosen + 8)))
                    return "the character map is cut short";
                return {};
            case 12:
            case 13:
                // The group count is a full 32 bits, so the product is formed in 64 and cannot
                // wrap.
                if (!Has(chosen, 16) || !Has(chosen + 16, std::uint64_t{12} * U32(chosen + 12)))
                    return "the character map's groups are cut short";
                return {};
            default: return fmt::format("character map format {} is not supported", U16(chosen));
        }
    }

    // The one GPOS read that is not a bounded step from the table: a class-pair kerning matrix.
    std::string CheckGpos() {
        const Table gpos = Find("GPOS");
        if (!gpos.found) return {};
        if (gpos.length < 10) return "the 'GPOS' table is too short";
        if (U16(gpos.offset) != 1 || U16(gpos.offset + 2) != 0) return {};  // stb reads no further
        const std::uint64_t lookups = gpos.offset + std::uint64_t{U16(gpos.offset + 8)};
        const std::uint32_t lookupCount = U16(lookups);
        for (std::uint32_t i = 0; i < lookupCount; ++i) {
            // Offsets chain: a lookup's counts from the lookup list, a subtable's from its lookup.
            const std::uint64_t lookup = lookups + U16(lookups + 2 + 2 * i);
            if (U16(lookup) != 2) continue;
            const std::uint32_t subtables = U16(lookup + 4);
            for (std::uint32_t s = 0; s < subtables; ++s) {
                const std::uint64_t table = lookup + U16(lookup + 6 + 2 * s);
                // Only class-pair tables with a single 2-byte value per pair are measured; other
                // layouts are passed over.
                if (U16(table) != 2 || U16(table + 4) != 4 || U16(table + 6) != 0) continue;
                // One value for each pair of classes: 20 by 30 classes take 1200 bytes. Two 16-bit
                // counts can give more than 8 billion, hence the 64-bit product.
                const std::uint64_t matrix = std::uint64_t{2} * U16(table + 12) * U16(table + 14);
                if (!Has(table + 16, matrix)) return "a kerning class table lies past the end of the file";
            }
        }
        return {};
    }

    const unsigned char* d_;
    // The file's own length and the length with padding: Has uses the first, U8 the second.
    std::size_t size_, end_;
    std::map<std::uint32_t, Table> tables_;
    std::uint32_t locFormat_ = 0, glyphs_ = 0;
    // By glyph: where it starts in 'glyf' (with one extra entry for the end), its own points, and
    // its points with components counted out.
    std::vector<std::uint64_t> starts_, points_, total_;
    std::vector<int> depth_;
    std::vector<std::vector<std::uint32_t>> children_;
};

}  // namespace

FontFile::FontFile() : info_(std::make_unique<stbtt_fontinfo>()) {}
// Defined here because deleting through a unique_ptr needs the complete stbtt_fontinfo, which the
// stb header provides.
FontFile::~FontFile() = default;

// Returns null with the reason in `error`. An empty file opens normally and is refused later by
// the checker's length test.
std::unique_ptr<FontFile> FontFile::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the file";
        return nullptr;
    }
    return FromBytes(std::move(bytes), error);
}

std::unique_ptr<FontFile> FontFile::FromBytes(std::vector<unsigned char> bytes, std::string& error) {
    const std::size_t size = bytes.size();
    // Also keeps the font's start, at least 12 bytes before the end, within the int that
    // stbtt_InitFont takes.
    if (size > (std::size_t{1} << 31)) {
        error = "the file is too large to be a font";
        return nullptr;
    }
    // Must come before the checker and stb take pointers, since growing the vector can move its
    // bytes. `size` was taken earlier so that the checker can tell file from padding.
    bytes.resize(size + kPadding, 0);
    std::uint32_t start = 0;
    int glyphs = 0;
    error = Checker(bytes, size).Check(start, glyphs);
    if (!error.empty()) return nullptr;
    std::unique_ptr<FontFile> font(new FontFile());
    // stb keeps a pointer to the bytes instead of copying them, so the font takes ownership first
    // and stb is given data_'s address. data_ must stay unchanged as long as info_ is in use.
    font->data_ = std::move(bytes);
    font->glyphs_ = glyphs;
    if (!stbtt_InitFont(font->info_.get(), font->data_.data(), static_cast<int>(start))) {
        error = "stb_truetype cannot read it";
        return nullptr;
    }
    return font;
}

}  // namespace engine
