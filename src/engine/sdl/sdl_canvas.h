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
// the next is rasterised once into a picture of its own.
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

    // Still shapes kept as pictures (on by default, software renderer only). A kept shape
    // matches the shape drawn directly to within two shades where it is partly transparent:
    // SDL rounds coverage blended onto an empty picture down a little.
    void set_keep_shapes(bool on) { keep_shapes_ = on; }
    // Pictures prepared and shapes kept, for tests and measurements.
    size_t prepared_count() const { return prepared_.size(); }
    size_t shape_count() const { return shapes_.size(); }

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
    void queue(const Mesh& mesh, SDL_Texture* texture, Layering layering = Layering::Blend);
    bool draw_as_rect(const Mesh& mesh, SDL_Texture* texture, Layering layering);
    bool outside_clip(const Bounds& b) const;
    void flush();
    void render_triangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
                          const std::vector<int>& indices);

    // The texture region src drawn w x h and modulated by `mod`, ready for a plain copy; null
    // when it cannot be made. While the frame's budget for making them is spent, an earlier
    // colour of the same picture stands in (the daylight moves by a shade at a time).
    SDL_Texture* prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h, SDL_Color mod);
    SDL_Texture* make_prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                               SDL_Color mod);
    // A cleared w x h target made current for a one-off picture; `previous` is the target
    // that end_scratch goes back to. Null when it cannot be made.
    SDL_Texture* begin_scratch(int w, int h, SDL_Texture*& previous);
    void end_scratch(SDL_Texture* previous);
    // The current target's pixels into pixels_, and pixels_ into a new static texture.
    bool read_scratch(int w, int h);
    SDL_Texture* upload_pixels(int w, int h);
    // A shape of one colour drawn the frame before on the same pixels: its picture.
    bool draw_kept_shape(const Mesh& mesh, const Bounds& b);
    void forget_unused();
    uint64_t texture_id(SDL_Texture* texture);

    SDL_Renderer* renderer_;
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
    // Stands for the renderer's life in the textures handed out (Texture::guard).
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);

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

    struct KeptShape {
        Picture picture;
        int w = 0, h = 0;
        // The part every pixel of which is opaque: copied without blending, which on the
        // software renderer costs a fraction of a blended pixel. Empty when there is none.
        SDL_Rect core{0, 0, 0, 0};
    };
    static SDL_Rect opaque_core(const std::vector<uint32_t>& argb, int w, int h);
    std::unordered_map<uint64_t, KeptShape> shapes_;
    size_t shape_bytes_ = 0;
    std::unordered_set<uint64_t> seen_now_, seen_before_;
    std::vector<SDL_Vertex> shape_vertices_;
    std::vector<uint32_t> pixels_;
    std::vector<SDL_Vertex> apart_;  // the triangles as the software renderer is given them
    std::vector<int> apart_order_;
};

}  // namespace engine
