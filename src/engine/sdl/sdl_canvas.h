#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/canvas.h"
#include "engine/text.h"
#include "engine/texture.h"

namespace engine {

// Draws through SDL_RenderGeometry into the window's real pixels; the 1280 x 720 canvas
// is letterboxed into them here, so text is rasterised at the size it is seen.
// Destroy it before the renderer: it owns textures made by that renderer.
//
// On SDL's software renderer a triangle costs the area of its bounds, a texture copy that is
// scaled or colour-modulated costs several times a plain one, and only an unscaled, unmodulated
// copy is fast. So there, pictures are prepared once at the size and colour they are drawn
// (kept while they are drawn), and a shape of one colour that stays put from one frame to
// the next is rasterised once into a picture of its own (a large one into the pieces round
// its even middle, which is copied from a few rows of it: a panel is not kept whole).
//
// What a frame sends to the window is written down first and rasterised when the frame ends:
// a frame equal to the one on screen costs no rasterising and is not presented; on the
// software renderer, whose window keeps its pixels, one that differs in a few places (a
// button lit, a passer-by's step) is rasterised only there, and one that begins as the one
// before it (a still world under a scene) starts from a picture of that beginning, in full
// or in the places it differs.
class SdlCanvas : public Canvas {
  public:
    explicit SdlCanvas(SDL_Renderer* renderer);
    ~SdlCanvas() override;

    // Clears the whole window to black (the bars) and starts a frame.
    void begin_frame(int pixel_width, int pixel_height) override;
    // Sends what is still batched; presenting is the caller's.
    void end_frame() override;
    TextureCache& textures() override { return textures_; }
    TextCache& text_cache() { return text_cache_; }
    SDL_Renderer* renderer() const { return renderer_; }
    bool software() const { return software_; }

    bool supports_offscreen() const override { return offscreen_; }
    std::shared_ptr<Texture> create_offscreen(int w, int h, const std::string& name,
                                              bool opaque) override;

    // False when the frame just ended is the one already on screen: it was not rasterised,
    // and need not be presented.
    bool frame_changed() const override { return changed_; }
    // The next frame is rasterised whatever it holds (the window lost its pixels).
    void redraw_all() override { redraw_ = true; }
    // Resting (on by default): frames equal to the one on screen are not rasterised, and on
    // the software renderer a frame that begins as the one before starts from a picture of
    // that beginning. Off, every frame is rasterised in full, for measuring.
    void set_resting(bool on) { resting_ = on; }
    // Frames rasterised, for tests and measurements.
    uint64_t rasterised() const { return rasterised_; }

    // Still shapes kept as pictures (on by default, software renderer only). A kept shape
    // matches the shape drawn directly to within two shades where it is partly transparent:
    // SDL rounds coverage blended onto an empty picture down a little.
    void set_keep_shapes(bool on) { keep_shapes_ = on; }
    // Pictures prepared and shapes kept, for tests and measurements.
    size_t prepared_count() const { return prepared_.size(); }
    bool keeps_start() const { return start_ != nullptr; }
    size_t shape_count() const { return shapes_.size(); }
    size_t shape_bytes() const { return shape_bytes_; }

  protected:
    void submit(const Mesh& mesh, const Texture* texture, Layering layering) override;
    void apply_clip(const std::optional<Rect>& pixels) override;
    bool bind_offscreen(const Texture* target, bool fresh) override;
    void draw_text_block(const TextLayout& layout, double size, Align align, Color color,
                         const Transform2D& to_pixels) override;

  private:
    struct Bounds {
        float x0, y0, x1, y1;
    };
    // One thing sent to the window, as written down during the frame.
    struct Op {
        enum class Kind : uint8_t { Clear, Clip, Fill, Copy, Geometry };
        Kind kind = Kind::Clear;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Color color{255, 255, 255, 255};  // Fill: the colour; Copy: the modulation
        bool clipped = false;                 // Clip: whether `rect` clips at all
        SDL_Texture* texture = nullptr;       // Copy, Geometry
        SDL_Rect rect{0, 0, 0, 0};            // Clip
        SDL_Rect src{0, 0, 0, 0};             // Copy
        SDL_FRect dst{0, 0, 0, 0};            // Fill, Copy
        uint32_t first_vertex = 0, vertex_count = 0, first_index = 0, index_count = 0;
        SDL_Rect box{0, 0, 0, 0};  // the pixels it may touch
        uint64_t hash = 0;
    };
    // Whether drawing goes into the frame's list rather than straight to the renderer.
    bool writing_down() const { return recording_ && !bound_; }
    void put(const Op& op, uint64_t hash, double cost);
    void run(const Op& op);
    void set_clip_now(const Op& op);
    // A rectangle filled, and a texture region copied, now or in the frame's list.
    void fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend);
    void copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
              SDL_BlendMode blend);
    static Op clip_op(const std::optional<Rect>& pixels);
    void do_fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend);
    void do_copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
                 SDL_BlendMode blend);
    // The frame's list to the window, from a picture of its beginning where one serves.
    void rasterise();
    // The steps this frame shares with the last one into the picture of a frame's beginning,
    // when rasterising them costs enough.
    void keep_start();
    void run_range(size_t from, size_t to);
    // The part of the window where this frame differs from the one on screen, when the
    // frames differ only in steps that draw (found from both ends of the lists); false when
    // the whole frame must be rasterised.
    bool damage(std::vector<SDL_Rect>& out) const;
    // Only `area` rasterised again, over what the window holds.
    void rasterise_part(const SDL_Rect& area);
    // Whether the picture of a frame's beginning holds this frame's first start_ops_ steps.
    bool start_serves() const;
    const Op* clip_before(size_t index) const;
    bool ensure_start_picture(int w, int h);
    void queue(const Mesh& mesh, SDL_Texture* texture, Layering layering = Layering::Blend);
    bool draw_as_rect(const Mesh& mesh, SDL_Texture* texture, Layering layering);
    bool outside_clip(const Bounds& b) const;
    void flush();
    void render_triangles(SDL_Texture* texture, const SDL_Vertex* vertices, size_t vertex_count,
                          const int* indices, size_t index_count);

    // The texture region src drawn w x h and modulated by `mod`, ready for a plain copy; null
    // when it cannot be made. While the frame's budget for making them is spent, an earlier
    // colour of the same picture stands in (the daylight moves by a shade at a time).
    SDL_Texture* prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h, SDL_Color mod);
    // `sized`, when given, is the region already drawn w x h in white (and only tinted).
    SDL_Texture* make_prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                               SDL_Color mod, SDL_Texture* sized);
    // A w x h target (cleared unless the caller overwrites all of it) made current for a
    // one-off picture; `previous` is the target that end_scratch goes back to. Null when it
    // cannot be made.
    SDL_Texture* begin_scratch(int w, int h, SDL_Texture*& previous, bool clear = true);
    void end_scratch(SDL_Texture* previous);
    // The current target's pixels into pixels_, and pixels_ into a new static texture.
    bool read_scratch(int w, int h);
    SDL_Texture* upload_pixels(int w, int h);
    // Lets go of pixels_ when a large picture left it large.
    void release_pixels();
    // A shape of one colour drawn the frame before on the same pixels: its picture.
    bool draw_kept_shape(const Mesh& mesh, const Bounds& b);
    void forget_unused(bool resized = false);
    uint64_t texture_id(SDL_Texture* texture);

    SDL_Renderer* renderer_;
    // First, so that it outlives every texture that goes through it.
    std::shared_ptr<TextureRetirer> retirer_ = std::make_shared<TextureRetirer>();
    TextureCache textures_;
    TextCache text_cache_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batch_texture_ = nullptr;
    std::optional<Rect> clip_px_;  // the clip in force, window pixels
    bool software_ = false;
    bool offscreen_ = false;
    bool keep_shapes_ = true;
    uint64_t frame_ = 0;
    uint64_t next_id_ = 0;

    // The frame written down: its steps, their vertices, and after each step a hash of all
    // the steps so far (prefix_[0] is the empty frame's), with the estimated cost so far.
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> op_vertices_;
    std::vector<int> op_indices_;
    std::vector<uint64_t> prefix_, last_prefix_;
    std::vector<Op> last_ops_;  // the frame on screen
    std::vector<SDL_Rect> parts_;
    mutable std::vector<size_t> cuts_now_, cuts_before_;
    bool window_holds_last_ = false;
    std::vector<double> cost_;
    const Texture* bound_ = nullptr;  // the offscreen picture drawn into, if any
    bool recording_ = false;
    bool resting_ = true;
    bool redraw_ = true;
    bool changed_ = true;
    uint64_t shown_hash_ = 0;  // the frame on screen
    uint64_t rasterised_ = 0;
    int frame_w_ = 0, frame_h_ = 0;
    // The window's pixels after the first start_ops_ steps of a frame whose hash there was
    // start_hash_: a frame that begins the same way starts from it.
    SDL_Texture* start_ = nullptr;
    int start_w_ = 0, start_h_ = 0;
    size_t start_ops_ = 0;
    uint64_t start_hash_ = 0;
    uint64_t start_used_ = 0;

    struct PreparedKey {
        uint64_t source;
        int x, y, w, h, out_w, out_h;
        uint32_t mod;  // last, so the colours of one picture sit side by side
        auto operator<=>(const PreparedKey&) const = default;
    };
    struct Picture {
        SDL_Texture* texture = nullptr;
        uint64_t used = 0;
        size_t bytes = 0;
    };
    std::map<PreparedKey, Picture> prepared_;
    size_t prepared_bytes_ = 0;
    size_t prepared_this_frame_ = 0;  // pixels

    // A piece of a kept shape's picture and where it lies in the shape.
    struct Piece {
        SDL_Texture* texture = nullptr;
        SDL_Rect at{0, 0, 0, 0};
    };
    struct KeptShape {
        Picture picture;  // `used` and `bytes` for all of it; the texture of a small shape
        int w = 0, h = 0;
        // The part every pixel of which is opaque: copied without blending, which on the
        // software renderer costs a fraction of a blended pixel. Empty when there is none.
        // For a large shape, the part every pixel of which is the same: drawn from `tile`,
        // a few rows of that pixel, and only the pieces round it are kept.
        SDL_Rect core{0, 0, 0, 0};
        SDL_Texture* tile = nullptr;
        int tile_w = 0, tile_h = 0;
        bool core_opaque = false;
        std::vector<Piece> pieces;
    };
    static SDL_Rect opaque_core(const std::vector<uint32_t>& argb, int w, int h);
    static void destroy(KeptShape& shape);
    // A large shape's picture made a band of rows at a time (shape_vertices_ on its pixels):
    // neither the shape nor its scratch is ever held whole. False when it cannot be made.
    bool make_large_shape(KeptShape& out, const std::vector<int>& indices, uint32_t rgb);
    std::unordered_map<uint64_t, KeptShape> shapes_;
    // Pictures of one colour (with its alpha) at a size, for large translucent fills.
    SDL_Texture* solid(int w, int h, SDL_Color color);
    std::unordered_map<uint64_t, Picture> solids_;
    size_t solid_bytes_ = 0;
    size_t shape_bytes_ = 0;
    std::unordered_set<uint64_t> seen_now_, seen_before_;
    std::vector<SDL_Vertex> shape_vertices_;
    std::vector<uint32_t> pixels_;
    std::vector<SDL_Vertex> apart_;  // the triangles as the software renderer is given them
    std::vector<int> apart_order_;
};

}  // namespace engine
