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
        (info.flags & SDL_RENDERER_SOFTWARE)) {
        set_fringe(1.5);
        software_ = true;
    }
}

SdlCanvas::~SdlCanvas() {
    for (auto& [key, entry] : scaled_) SDL_DestroyTexture(entry.texture);
}

void SdlCanvas::begin_frame(int pixel_width, int pixel_height) {
    ++frame_;
    // Sizes not drawn for a while (a resized window, a room left) are let go.
    if (scaled_.size() > 96) {
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            if (frame_ - it->second.used > 120) {
                SDL_DestroyTexture(it->second.texture);
                it = scaled_.erase(it);
            } else {
                ++it;
            }
        }
    }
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
    if (outside_clip(mesh)) return;
    if (draw_as_rect(mesh, texture)) return;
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

// An upright quad of one colour goes to SDL's rectangle fill or copy: the software renderer
// has fast paths for those and only a per-pixel loop for triangles.
// Whatever lies wholly outside the clip costs nothing to skip; the renderer would still walk
// its triangles, and the software one pays dearly for it.
bool SdlCanvas::outside_clip(const Mesh& mesh) const {
    if (!clip_px_ || mesh.vertices.empty()) return false;
    float x0 = mesh.vertices[0].x, x1 = x0, y0 = mesh.vertices[0].y, y1 = y0;
    for (const Vertex& v : mesh.vertices) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    return x1 < clip_px_->x || y1 < clip_px_->y || x0 > clip_px_->right() ||
           y0 > clip_px_->bottom();
}

SDL_Texture* SdlCanvas::prescaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h) {
    auto key = std::make_tuple(texture, src.x, src.y, src.w, src.h, w, h);
    auto it = scaled_.find(key);
    if (it != scaled_.end()) {
        it->second.used = frame_;
        return it->second.texture;
    }
    SDL_Texture* out =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    flush();
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, out);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture, &src, nullptr);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, previous);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
    scaled_[key] = {out, frame_};
    return out;
}

bool SdlCanvas::draw_as_rect(const Mesh& mesh, SDL_Texture* texture, bool sprite) {
    if (mesh.vertices.size() != 4 || mesh.indices.size() != 6) return false;
    const Vertex* v = mesh.vertices.data();
    float x0 = v[0].x, x1 = x0, y0 = v[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        if (!(v[i].color == v[0].color)) return false;
        x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    // Every corner on the box's corners, and the texture's corners on the matching ones.
    float u0 = 0, u1 = 0, w0 = 0, w1 = 0;
    for (int i = 0; i < 4; ++i) {
        bool left = v[i].x == x0, top = v[i].y == y0;
        if (!(left || v[i].x == x1) || !(top || v[i].y == y1)) return false;
        if (left)
            u0 = v[i].u;
        else
            u1 = v[i].u;
        if (top)
            w0 = v[i].v;
        else
            w1 = v[i].v;
    }
    for (int i = 0; i < 4; ++i) {
        if (v[i].u != (v[i].x == x0 ? u0 : u1) || v[i].v != (v[i].y == y0 ? w0 : w1)) return false;
    }
    const Color& c = v[0].color;
    SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    if (!texture) {
        flush();
        Uint8 a = channel(c.a);
        SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), a);
        // An opaque fill needs no blending: a plain fill is many times faster in software.
        if (a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &dst);
        if (a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return true;
    }
    if (!(u1 > u0) || !(w1 > w0)) return false;  // flipped: leave it to the triangles
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return false;
    SDL_Rect src{int(std::lround(u0 * tw)), int(std::lround(w0 * th)),
                 int(std::lround((u1 - u0) * tw)), int(std::lround((w1 - w0) * th))};
    if (src.w <= 0 || src.h <= 0) return false;
    if (sprite && software_) {
        int w = int(std::lround(dst.w)), h = int(std::lround(dst.h));
        if (w > 0 && h > 0 && (w != src.w || h != src.h) && w <= 2048 && h <= 2048) {
            if (SDL_Texture* scaled = prescaled(texture, src, w, h)) {
                texture = scaled;
                src = {0, 0, w, h};
                dst = {std::round(dst.x), std::round(dst.y), float(w), float(h)};
            }
        }
    }
    flush();
    SDL_SetTextureColorMod(texture, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(texture, channel(c.a));
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

void SdlCanvas::submit(const Mesh& mesh, const Texture* texture) {
    if (texture && !texture->native()) return;
    if (mesh.empty() || outside_clip(mesh)) return;
    if (texture && draw_as_rect(mesh, texture->native(), true)) return;
    queue(mesh, texture ? texture->native() : nullptr);
}

void SdlCanvas::apply_clip(const std::optional<Rect>& pixels) {
    flush();
    clip_px_ = pixels;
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
