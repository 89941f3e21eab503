#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/canvas.h"
#include "engine/text.h"
#include "engine/texture.h"

namespace engine {

// Draws through SDL_RenderGeometry into the window's real pixels; the 1280 x 720 canvas
// is letterboxed into them here, so text is rasterised at the size it is seen.
// Destroy it before the renderer: it owns textures made by that renderer.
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

  protected:
    void submit(const Mesh& mesh, const Texture* texture) override;
    void apply_clip(const std::optional<Rect>& pixels) override;
    void draw_text_block(const TextLayout& layout, double size, Align align, Color color,
                         const Transform2D& to_pixels) override;

  private:
    void queue(const Mesh& mesh, SDL_Texture* texture);
    bool draw_as_rect(const Mesh& mesh, SDL_Texture* texture, bool sprite = false);
    bool outside_clip(const Mesh& mesh) const;
    // The software renderer scales a picture on every copy; a sprite drawn at the same
    // size frame after frame is scaled once and kept.
    SDL_Texture* prescaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h);
    void flush();

    SDL_Renderer* renderer_;
    TextureCache textures_;
    TextCache text_cache_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batch_texture_ = nullptr;
    std::optional<Rect> clip_px_;  // the clip in force, window pixels
    bool software_ = false;
    struct Scaled {
        SDL_Texture* texture = nullptr;
        uint64_t used = 0;
    };
    std::map<std::tuple<SDL_Texture*, int, int, int, int, int, int>, Scaled> scaled_;
    uint64_t frame_ = 0;
};

}  // namespace engine
