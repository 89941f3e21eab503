#include "engine/sdl/sdl_canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Uint8 channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer)
    : renderer_(renderer), textures_(renderer), text_cache_(renderer) {
    // SDL's software rasteriser places vertices on a coarse grid and loses one-pixel
    // slivers on some slopes; a wider ramp keeps its edges smooth too.
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE))
        set_fringe(1.5);
}

SdlCanvas::~SdlCanvas() = default;

void SdlCanvas::begin_frame(int pixel_width, int pixel_height) {
    vertices_.clear();
    indices_.clear();
    batch_texture_ = nullptr;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Untextured geometry uses the draw blend mode, which starts as "none".
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    reset_frame(pixel_width, pixel_height);
}

void SdlCanvas::end_frame() {
    flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlCanvas::flush() {
    if (!indices_.empty())
        SDL_RenderGeometry(renderer_, batch_texture_, vertices_.data(), int(vertices_.size()),
                           indices_.data(), int(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void SdlCanvas::queue(const Mesh& mesh, SDL_Texture* texture) {
    if (mesh.empty()) return;
    if (texture != batch_texture_) {
        flush();
        batch_texture_ = texture;
    }
    const int base = int(vertices_.size());
    for (const Vertex& v : mesh.vertices)
        vertices_.push_back(SDL_Vertex{SDL_FPoint{v.x, v.y},
                                       SDL_Color{channel(v.color.r), channel(v.color.g),
                                                 channel(v.color.b), channel(v.color.a)},
                                       SDL_FPoint{v.u, v.v}});
    for (int i : mesh.indices) indices_.push_back(base + i);
}

void SdlCanvas::submit(const Mesh& mesh, const Texture* texture) {
    if (texture && !texture->native()) return;
    queue(mesh, texture ? texture->native() : nullptr);
}

void SdlCanvas::apply_clip(const std::optional<Rect>& pixels) {
    flush();
    if (!pixels) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int x0 = int(std::floor(pixels->x)), y0 = int(std::floor(pixels->y));
    int x1 = int(std::ceil(pixels->right())), y1 = int(std::ceil(pixels->bottom()));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};  // SDL treats an empty rect as "no clip"
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlCanvas::draw_text_block(const TextLayout& layout, double size, Align align, Color color,
                                const Transform2D& to_pixels) {
    if (!font() || layout.lines.empty()) return;
    const double s = to_pixels.scale_factor();
    if (!(s > 0)) return;
    const int px = Font::pixel_size_for(size * s);
    const TextCache::Block* block = text_cache_.get(*font(), layout, px, align);
    if (!block) return;
    // The block in its own canvas units; aligned like the measured block, whose size
    // differs a little from the one rendered at this pixel size.
    const double w = block->width / s, h = block->height / s;
    const double kx = align == Align::Left ? 0.0 : align == Align::Center ? 0.5 : 1.0;
    Vec2 at{kx * (layout.size.x - w), 0.0};
    Vec2 corners[4] = {at, at + Vec2{w, 0}, at + Vec2{w, h}, at + Vec2{0, h}};
    Vec2 px_pos[4];
    for (int i = 0; i < 4; ++i) px_pos[i] = to_pixels.apply(corners[i]);
    if (to_pixels.axis_aligned() && to_pixels.a > 0 && to_pixels.d > 0) {
        // Whole pixels, one texel per pixel: the sharpest text there is.
        Vec2 o{std::round(px_pos[0].x), std::round(px_pos[0].y)};
        double bw = block->width, bh = block->height;
        px_pos[0] = o, px_pos[1] = o + Vec2{bw, 0}, px_pos[2] = o + Vec2{bw, bh};
        px_pos[3] = o + Vec2{0, bh};
    }
    Mesh m;
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({float(px_pos[i].x), float(px_pos[i].y), color, us[i], vs[i]});
    m.indices = {0, 1, 2, 2, 3, 0};
    queue(m, block->texture);
}

}  // namespace engine
