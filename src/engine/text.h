#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/canvas.h"
#include "engine/texture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// Width of a piece of text, in whatever unit the caller wraps in.
using MeasureFn = std::function<double(std::string_view)>;

// Splits text into lines no wider than wrap_width where possible: breaks at the Unicode
// line-break opportunities, always at "\n", and inside a word only when the word alone is
// too wide. As Chinese is set, no line starts with a closing mark ("，。）"), the middle dot
// of " · " or a dash, none ends with an opening mark ("（《“"), a number keeps the measure
// word after it, and a paragraph's last line is never one character or a lone number and
// its measure word ("们。", "0种。") while the line above can give it one more.
// wrap_width <= 0 breaks at "\n" only. Trailing spaces do not count against the width.
std::vector<std::string> break_lines(std::string_view text, double wrap_width,
                                     const MeasureFn& measure);

// Width without a font: 0.55 x size per ASCII character, 1.0 x size for anything wider.
double fixed_advance_width(std::string_view s, double size);
// Line height without a font, close to the game font's.
double fixed_line_height(double size);

// A small least-recently-used map.
template <typename V>
class LruMap {
  public:
    explicit LruMap(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}
    V* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    // Inserts (or replaces) and returns the value; the oldest entry goes when full.
    V& put(const std::string& key, V value) {
        if (auto it = index_.find(key); it != index_.end()) {
            order_.erase(it->second);
            index_.erase(it);
        }
        order_.emplace_front(key, std::move(value));
        index_[key] = order_.begin();
        while (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second;
    }
    size_t size() const { return order_.size(); }
    size_t capacity() const { return capacity_; }
    // The least recently used value, left in place; null when empty.
    V* oldest() { return order_.empty() ? nullptr : &order_.back().second; }
    // The least recently used value, taken out; false when empty.
    bool pop_oldest(V& out) {
        if (order_.empty()) return false;
        out = std::move(order_.back().second);
        index_.erase(order_.back().first);
        order_.pop_back();
        return true;
    }
    void clear() {
        index_.clear();
        order_.clear();
    }

  private:
    size_t capacity_;
    std::list<std::pair<std::string, V>> order_;
    std::unordered_map<std::string, typename std::list<std::pair<std::string, V>>::iterator> index_;
};

// The game font, opened once per pixel size. Layouts are cached so that unchanged text
// costs no font work per frame.
class Font {
  public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null when the file cannot be opened as a font. face_index 2 of the game font's
    // collection is Simplified Chinese.
    static std::shared_ptr<Font> load(const std::string& path, int face_index = 2);
    // A font for a text with a character this one lacks, opened the first time one comes.
    // The game opens a small face of its own characters first and the whole font behind it.
    void set_fallback(std::string path, int face_index);
    bool fallback_open() const { return fallback_ != nullptr; }

    // Measured with the font opened at `pixel_size`.
    double width(std::string_view s, int pixel_size);
    int line_skip(int pixel_size);
    // White, anti-aliased, on transparent; the caller frees it. Null for empty text.
    SDL_Surface* render_line(std::string_view s, int pixel_size);
    // Lines and sizes in the units of `size` (measured at its nearest pixel size).
    const TextLayout& layout(std::string_view s, double size, double wrap_width);

    static int pixel_size_for(double size);
    // The pixel sizes it has been used at.
    size_t open_sizes() const { return sizes_.size(); }

  private:
    struct Face;
    Face* face(int pixel_size);
    // This font, or the fallback when `s` has a character this one has no glyph for.
    Font* font_for(std::string_view s);

    std::string path_;
    int index_ = 0;
    std::string fallback_path_;
    int fallback_index_ = 0;
    std::shared_ptr<Font> fallback_;
    bool fallback_failed_ = false;
    std::vector<uint8_t>
        coverage_;  // per code point below 0x10000: 0 not looked at, 1 has, 2 lacks
    bool ttf_started_ = false;
    std::unique_ptr<Face> face_;
    std::set<int> sizes_;
    LruMap<TextLayout> layouts_{512};
    std::string layout_key_;
};

// Laid-out text rendered to textures at a pixel size, least recently used first out.
// Rendered in white: the colour comes from the vertex colour when drawn, so a text
// that changes colour (or fades under a tint) is not rendered again.
// What is held follows what is drawn: a block not asked for in `keep_frames` frames goes
// (the clock's line of every minute gone by, a label left off the screen), while one drawn
// every frame is rendered once.
class TextCache {
  public:
    struct Block {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        uint64_t used = 0;                  // the frame it was last asked for in
        TextureRetirer* retirer = nullptr;  // destroys the texture when set
        ~Block();
        Block() = default;
        Block(Block&& o) noexcept { *this = std::move(o); }
        Block& operator=(Block&& o) noexcept;
    };

    // At most `capacity` blocks of at most `budget` bytes of pixels in all (the most recent
    // block stays whatever its size), none unused for more than `keep_frames` frames.
    TextCache(SDL_Renderer* renderer, size_t capacity = 384, size_t budget = size_t(6) << 20,
              uint64_t keep_frames = 60);
    // Blocks let go from now on are destroyed through `retirer`, which must outlive them.
    void set_retirer(TextureRetirer* retirer) { retirer_ = retirer; }
    // A frame begins: the blocks not asked for in the last keep_frames frames go.
    void next_frame();
    // The block for these lines; null when nothing could be rendered.
    const Block* get(Font& font, const TextLayout& layout, int pixel_size, Align align);
    size_t size() const { return blocks_.size(); }
    size_t renders() const { return renders_; }
    size_t bytes() const { return bytes_; }
    void clear() {
        blocks_.clear();
        bytes_ = 0;
    }

  private:
    void drop_oldest();

    SDL_Renderer* renderer_;
    TextureRetirer* retirer_ = nullptr;
    LruMap<Block> blocks_;
    size_t budget_;
    uint64_t keep_frames_;
    uint64_t frame_ = 0;
    size_t bytes_ = 0;
    size_t renders_ = 0;
    std::string key_;
};

}  // namespace engine
