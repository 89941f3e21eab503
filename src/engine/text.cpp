#include "engine/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xe) return 3;
    if ((lead >> 3) == 0x1e) return 4;
    return 1;  // stray continuation byte: step over it alone
}

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The code point that starts at s[i] and its length in bytes.
char32_t decode(std::string_view s, size_t i, size_t& len) {
    const auto lead = static_cast<unsigned char>(s[i]);
    len = std::min(utf8_length(lead), s.size() - i);
    if (len == 1) return lead;
    char32_t cp = lead & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return cp;
}

// The start of the code point that ends just before byte `end`.
size_t previous_start(std::string_view s, size_t end) {
    size_t i = end;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xc0) == 0x80) --i;
    return i > 0 ? i - 1 : 0;
}

bool one_of(char32_t cp, std::u32string_view set) {
    return set.find(cp) != std::u32string_view::npos;
}

// What may not begin a line: closing marks, the middle dot of a " · " list and dashes.
bool no_line_start(char32_t cp) {
    return one_of(cp, U"。，、；：？！…‥）》」』】〕〉〗〙］｝”’．.,;:?!)]}%％·・—–～");
}

// What may not end a line: opening marks.
bool no_line_end(char32_t cp) {
    return one_of(cp, U"（《「『【〔〈〖〘［｛“‘([{");
}

bool ideograph(char32_t cp) {
    return (cp >= 0x3400 && cp <= 0x9fff) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0x20000 && cp <= 0x2fa1f);
}

bool figure(char32_t cp) {
    return (cp >= '0' && cp <= '9') || cp == '.' || cp == ',' || cp == '%' || cp == U'％';
}

bool space(char32_t cp) {
    return cp == ' ' || cp == '\t';
}

// Where a line may end: after byte i when breaks[i] says so. The Unicode opportunities,
// less those that would start the next line with a closing mark, a middle dot or a dash,
// end this one with an opening mark, or part a number from the measure word after it.
std::vector<char> line_ends(std::string_view s) {
    static const bool ready = [] {
        init_linebreak();
        return true;
    }();
    (void)ready;
    std::vector<char> brks(s.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(s.data()), s.size(), "zh", brks.data());
    std::vector<char> ends(s.size(), 0);
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (brks[i] != LINEBREAK_ALLOWBREAK && brks[i] != LINEBREAK_MUSTBREAK) continue;
        size_t len = 0, at = i + 1;
        char32_t next = 0;
        while (at < s.size() && space(next = decode(s, at, len))) at += len;
        if (at >= s.size() || no_line_start(next)) continue;
        size_t back = i + 1;
        char32_t last = 0;
        while (back > 0) {
            back = previous_start(s, back);
            last = decode(s, back, len);
            if (!space(last)) break;
        }
        if (no_line_end(last) || (figure(last) && ideograph(next) && at == i + 1)) continue;
        ends[i] = 1;
    }
    return ends;
}

// A last line that reads as left over: one Chinese character, or a number with at most
// one character after it (its measure word), and nothing else but closing marks ("们。",
// "0种。").
bool orphan(std::string_view line) {
    size_t figures = 0, chars = 0, len = 0;
    for (size_t k = 0; k < line.size(); k += len) {
        const char32_t cp = decode(line, k, len);
        if (space(cp)) return false;
        if (chars + figures > 0 && no_line_start(cp) && !figure(cp)) {
            // Only closing marks may follow.
            for (size_t m = k + len; m < line.size(); m += len)
                if (!no_line_start(decode(line, m, len))) return false;
            break;
        }
        if (figure(cp) && chars == 0) {
            ++figures;
        } else if (ideograph(cp) && chars == 0) {
            ++chars;
        } else {
            return false;
        }
    }
    return chars == 1 || (figures > 0 && chars <= 1);
}

// The line above gives its last piece to a lone last line while both still fit; a piece
// at a time, as long as the last line still reads as left over.
void mend_orphan(std::vector<std::string>& out, size_t first, double wrap,
                 const MeasureFn& measure) {
    for (int round = 0; round < 3; ++round) {
        if (out.size() < first + 2 || !orphan(out.back())) return;
        const std::string& above = out[out.size() - 2];
        std::vector<char> ends = line_ends(above);
        size_t cut = std::string::npos;  // the piece after byte `cut` moves down
        for (size_t i = 0; i + 1 < above.size(); ++i)
            if (ends[i]) cut = i;
        if (cut == std::string::npos) return;
        std::string kept(rtrim(std::string_view(above).substr(0, cut + 1)));
        std::string moved = above.substr(cut + 1) + out.back();
        if (kept.empty() || measure(rtrim(moved)) > wrap) return;
        out[out.size() - 2] = std::move(kept);
        out.back() = std::move(moved);
    }
}

// Cuts a word too wide for any line between its characters. A cut that would start a line
// with a closing mark or end one with an opening mark moves back a character or more; when
// no cut in the line will do, the character hangs past the line's end instead.
void cut_word(std::string_view seg, const std::function<bool(std::string_view)>& fits,
              std::string& line, std::vector<std::string>& out) {
    for (size_t k = 0, len = 0; k < seg.size(); k += len) {
        const char32_t cp = decode(seg, k, len);
        const std::string_view ch = seg.substr(k, len);
        if (!line.empty() && !fits(line + std::string(ch))) {
            size_t keep = line.size(), n = 0;
            char32_t starts = cp;
            while (keep > 0) {
                const size_t back = previous_start(line, keep);
                if (!no_line_start(starts) && !no_line_end(decode(line, back, n))) break;
                keep = back;
                starts = decode(line, keep, n);
            }
            if (keep > 0) {
                out.emplace_back(rtrim(std::string_view(line).substr(0, keep)));
                line.erase(0, keep);
            }
        }
        line += ch;
    }
}

void break_paragraph(std::string_view para, double wrap, const MeasureFn& measure,
                     std::vector<std::string>& out) {
    if (wrap <= 0 || para.empty()) {
        out.emplace_back(para);
        return;
    }
    const size_t first = out.size();
    std::vector<char> ends = line_ends(para);

    auto fits = [&](std::string_view s) { return measure(rtrim(s)) <= wrap; };
    std::string line;
    size_t seg_start = 0;
    for (size_t i = 0; i < para.size(); ++i) {
        bool last = i + 1 == para.size();
        if (!last && !ends[i]) continue;
        std::string_view seg = para.substr(seg_start, i + 1 - seg_start);
        seg_start = i + 1;
        if (fits(line + std::string(seg))) {
            line += seg;
            continue;
        }
        if (!line.empty()) {
            out.emplace_back(rtrim(line));
            line.clear();
        }
        if (fits(seg)) {
            line = seg;
            continue;
        }
        // A word wider than the whole line: cut it between characters.
        cut_word(seg, fits, line, out);
    }
    out.emplace_back(rtrim(line));
    mend_orphan(out, first, wrap, measure);
}

}  // namespace

std::vector<std::string> break_lines(std::string_view text, double wrap_width,
                                     const MeasureFn& measure) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        break_paragraph(para, wrap_width, measure, out);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

double fixed_advance_width(std::string_view s, double size) {
    double w = 0;
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        if (lead != '\n') w += lead < 0x80 ? 0.55 * size : size;
        i += utf8_length(lead);
    }
    return w;
}

double fixed_line_height(double size) {
    return std::ceil(size * 1.45);
}

// ---- Font ----

// One face for every size: opening the game font costs tens of milliseconds and megabytes of
// tables each time, while moving an open face to another size costs next to nothing.
struct Font::Face {
    TTF_Font* font = nullptr;
    int size = 0;
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

Font::Font() = default;

Font::~Font() {
    face_.reset();
    if (ttf_started_) TTF_Quit();
}

int Font::pixel_size_for(double size) {
    return std::clamp(int(std::lround(size)), 1, 1000);
}

std::shared_ptr<Font> Font::load(const std::string& path, int face_index) {
    auto font = std::make_shared<Font>();
    if (TTF_Init() != 0) return nullptr;
    font->ttf_started_ = true;
    font->path_ = path;
    font->index_ = face_index;
    if (!font->face(24)) return nullptr;
    return font;
}

Font::Face* Font::face(int pixel_size) {
    if (!face_) {
        // Through SDL's reader, which finds a relative path among an APK's assets too.
        SDL_RWops* rw = SDL_RWFromFile(path_.c_str(), "rb");
        if (!rw) return nullptr;
        TTF_Font* f = TTF_OpenFontIndexRW(rw, 1, pixel_size, index_);
        if (!f) return nullptr;
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        face_ = std::make_unique<Face>();
        face_->font = f;
        face_->size = pixel_size;
        sizes_.insert(pixel_size);
        return face_.get();
    }
    if (face_->size != pixel_size) {
        if (TTF_SetFontSize(face_->font, pixel_size) != 0) return nullptr;
        face_->size = pixel_size;
        sizes_.insert(pixel_size);
    }
    return face_.get();
}

void Font::set_fallback(std::string path, int face_index) {
    fallback_path_ = std::move(path);
    fallback_index_ = face_index;
    fallback_.reset();
    fallback_failed_ = false;
}

Font* Font::font_for(std::string_view s) {
    if (fallback_path_.empty() || fallback_failed_) return this;
    Face* f = face_ ? face_.get() : face(24);
    if (!f) return this;
    bool lacks = false;
    for (size_t i = 0; i < s.size() && !lacks;) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t n = std::min(utf8_length(lead), s.size() - i);
        uint32_t c = n == 1 ? lead : lead & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += n;
        if (c < 0x20) continue;
        if (c < 0x10000) {
            if (coverage_.empty()) coverage_.assign(0x10000, 0);
            uint8_t& known = coverage_[c];
            if (known == 0) known = TTF_GlyphIsProvided32(f->font, c) ? 1 : 2;
            lacks = known == 2;
        } else {
            lacks = !TTF_GlyphIsProvided32(f->font, c);
        }
    }
    if (!lacks) return this;
    if (!fallback_) {
        fallback_ = load(fallback_path_, fallback_index_);
        if (!fallback_) {
            fallback_failed_ = true;
            return this;
        }
    }
    return fallback_.get();
}

double Font::width(std::string_view s, int pixel_size) {
    if (Font* other = font_for(s); other != this) return other->width(s, pixel_size);
    Face* f = face(pixel_size);
    if (!f || s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f->font, std::string(s).c_str(), &w, &h) != 0) return 0;
    return w;
}

int Font::line_skip(int pixel_size) {
    Face* f = face(pixel_size);
    return f ? TTF_FontLineSkip(f->font) : int(fixed_line_height(pixel_size));
}

SDL_Surface* Font::render_line(std::string_view s, int pixel_size) {
    if (Font* other = font_for(s); other != this) return other->render_line(s, pixel_size);
    Face* f = face(pixel_size);
    if (!f || rtrim(s).empty()) return nullptr;
    return TTF_RenderUTF8_Blended(f->font, std::string(s).c_str(), SDL_Color{255, 255, 255, 255});
}

const TextLayout& Font::layout(std::string_view s, double size, double wrap_width) {
    // The text, then the size and the width in thousandths as raw bytes: no number
    // formatting, and the key's buffer is reused, so a hit allocates nothing.
    std::string& key = layout_key_;
    key.assign(s);
    key += '\x1f';
    for (double v : {size, wrap_width}) {
        const int64_t milli = std::llround(v * 1000.0);
        key.append(reinterpret_cast<const char*>(&milli), sizeof milli);
    }
    if (TextLayout* hit = layouts_.find(key)) return *hit;

    const int px = pixel_size_for(size);
    const double ratio = size / px;
    TextLayout out;
    out.lines =
        break_lines(s, wrap_width, [&](std::string_view t) { return width(t, px) * ratio; });
    out.line_height = line_skip(px) * ratio;
    for (const std::string& l : out.lines) {
        out.widths.push_back(width(l, px) * ratio);
        out.size.x = std::max(out.size.x, out.widths.back());
    }
    out.size.y = out.line_height * double(out.lines.size());
    return layouts_.put(key, std::move(out));
}

// ---- TextCache ----

namespace {
void let_go(SDL_Texture* texture, TextureRetirer* retirer) {
    if (!texture) return;
    if (retirer)
        retirer->retire(texture);
    else
        SDL_DestroyTexture(texture);
}
}  // namespace

TextCache::Block::~Block() {
    let_go(texture, retirer);
}

TextCache::Block& TextCache::Block::operator=(Block&& o) noexcept {
    if (this != &o) {
        let_go(texture, retirer);
        texture = o.texture;
        width = o.width;
        height = o.height;
        used = o.used;
        retirer = o.retirer;
        o.texture = nullptr;
    }
    return *this;
}

namespace {
// Counted by their pixels.
size_t weight(const TextCache::Block& b) {
    return size_t(b.width) * size_t(b.height) * 4;
}
}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, size_t capacity, size_t budget, uint64_t keep_frames)
    : renderer_(renderer), blocks_(capacity), budget_(budget), keep_frames_(keep_frames) {}

void TextCache::drop_oldest() {
    Block oldest;
    if (blocks_.pop_oldest(oldest)) bytes_ -= std::min(bytes_, weight(oldest));
}

void TextCache::next_frame() {
    ++frame_;
    // The least recently used is the one unused longest: the rest are younger still.
    while (const Block* oldest = blocks_.oldest()) {
        if (oldest->used + keep_frames_ >= frame_) break;
        drop_oldest();
    }
}

const TextCache::Block* TextCache::get(Font& font, const TextLayout& layout, int pixel_size,
                                       Align align) {
    std::string& key = key_;
    key.clear();
    for (const std::string& l : layout.lines) {
        key += l;
        key += '\n';
    }
    key += '\x1f';
    const int32_t tail[2] = {pixel_size, int32_t(align)};
    key.append(reinterpret_cast<const char*>(tail), sizeof tail);
    if (Block* hit = blocks_.find(key)) {
        hit->used = frame_;
        return hit->texture ? hit : nullptr;
    }

    ++renders_;
    const int skip = font.line_skip(pixel_size);
    std::vector<SDL_Surface*> lines;
    int width = 0;
    for (const std::string& l : layout.lines) {
        SDL_Surface* s = font.render_line(l, pixel_size);
        lines.push_back(s);
        if (s) width = std::max(width, s->w);
    }
    Block block;
    block.retirer = retirer_;
    block.used = frame_;
    const int height = skip * int(layout.lines.size());
    if (width > 0 && height > 0 && renderer_) {
        SDL_Surface* sheet =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (sheet) {
            SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 255, 255, 0));
            for (size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i]) continue;
                // Copy coverage as it is; blending onto the clear sheet would darken it.
                SDL_SetSurfaceBlendMode(lines[i], SDL_BLENDMODE_NONE);
                int x = align == Align::Left     ? 0
                        : align == Align::Center ? (width - lines[i]->w) / 2
                                                 : width - lines[i]->w;
                SDL_Rect at{x, int(i) * skip, lines[i]->w, lines[i]->h};
                SDL_BlitSurface(lines[i], nullptr, sheet, &at);
            }
            block.texture = SDL_CreateTextureFromSurface(renderer_, sheet);
            if (block.texture) SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
            block.width = width;
            block.height = height;
            SDL_FreeSurface(sheet);
        }
    }
    for (SDL_Surface* s : lines)
        if (s) SDL_FreeSurface(s);
    // The oldest go when there are too many or they weigh too much.
    while (blocks_.size() >= blocks_.capacity() && blocks_.size() > 0) drop_oldest();
    bytes_ += weight(block);
    Block& stored = blocks_.put(key, std::move(block));
    while (bytes_ > budget_ && blocks_.size() > 1) drop_oldest();
    return stored.texture ? &stored : nullptr;
}

}  // namespace engine
