#include "engine/sdl/sdl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Prepared pictures kept at most (bytes); past it those not drawn lately go first.
constexpr size_t PREPARED_BUDGET = size_t(96) << 20;
// Pixels prepared in one frame while an earlier colour of the same picture can stand in.
constexpr size_t PREPARE_PER_FRAME = 400000;
// How far (in shades of 255) the colour of a stand-in may be from the one asked for.
constexpr int NEAR_SHADES = 6;
// Kept shapes at most (bytes).
constexpr size_t SHAPE_BUDGET = size_t(32) << 20;
// Smaller shapes cost little drawn directly; larger ones would not pay for their picture.
constexpr int SHAPE_MIN_AREA = 400;
constexpr int SHAPE_MAX_SIDE = 1024;
// A prepared picture or kept shape not drawn for this many frames is let go.
constexpr uint64_t FORGET_AFTER = 180;

Uint8 channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

uint32_t packed(SDL_Color c) {
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a);
}

bool white(SDL_Color c) {
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer)
    : renderer_(renderer), textures_(renderer), text_cache_(renderer) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
        // SDL's software rasteriser places vertices on whole pixels and loses one-pixel
        // slivers on some slopes; a wider ramp keeps its edges smooth too.
        if (info.flags & SDL_RENDERER_SOFTWARE) {
            set_fringe(1.5);
            software_ = true;
        }
        offscreen_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    }
}

SdlCanvas::~SdlCanvas() {
    for (auto& [key, p] : prepared_) SDL_DestroyTexture(p.texture);
    for (auto& [key, s] : shapes_) SDL_DestroyTexture(s.picture.texture);
}

void SdlCanvas::forget_unused() {
    // Pictures not drawn for a while (a resized window, a room left, an old shade of the
    // daylight) are let go; past the budget, those not drawn this frame or the last go too.
    const bool over = prepared_bytes_ > PREPARED_BUDGET;
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        const uint64_t idle = frame_ - it->second.used;
        if (idle > FORGET_AFTER || (over && idle > 1)) {
            SDL_DestroyTexture(it->second.texture);
            prepared_bytes_ -= it->second.bytes;
            it = prepared_.erase(it);
        } else {
            ++it;
        }
    }
    const bool shapes_over = shape_bytes_ > SHAPE_BUDGET;
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        const uint64_t idle = frame_ - it->second.picture.used;
        if (idle > FORGET_AFTER || (shapes_over && idle > 1)) {
            SDL_DestroyTexture(it->second.picture.texture);
            shape_bytes_ -= it->second.picture.bytes;
            it = shapes_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlCanvas::begin_frame(int pixel_width, int pixel_height) {
    ++frame_;
    if (frame_ % 30 == 0 || prepared_bytes_ > PREPARED_BUDGET || shape_bytes_ > SHAPE_BUDGET)
        forget_unused();
    prepared_this_frame_ = 0;
    seen_before_.swap(seen_now_);
    seen_now_.clear();
    vertices_.clear();
    indices_.clear();
    batch_texture_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    // Untextured geometry uses the draw blend mode, which starts as "none".
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    reset_frame(pixel_width, pixel_height);
}

void SdlCanvas::end_frame() {
    flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

std::shared_ptr<Texture> SdlCanvas::create_offscreen(int w, int h, const std::string& name,
                                                     bool opaque) {
    if (!offscreen_ || w <= 0 || h <= 0) return nullptr;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (opaque) {
        // The window's own format: blending into it rounds exactly as into the window.
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        const Uint32 own =
            window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
        if (own == SDL_PIXELFORMAT_RGB888 || own == SDL_PIXELFORMAT_ARGB8888) format = own;
    }
    SDL_Texture* native = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!native && format != SDL_PIXELFORMAT_ARGB8888)
        native =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!native) return nullptr;
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    // Drawn pixel for pixel.
    SDL_SetTextureScaleMode(native, SDL_ScaleModeNearest);
    auto tex = std::make_shared<Texture>(name, w, h, native);
    tex->guard(life_);
    return tex;
}

bool SdlCanvas::bind_offscreen(const Texture* target, bool fresh) {
    flush();
    batch_texture_ = nullptr;
    if (SDL_SetRenderTarget(renderer_, target ? target->native() : nullptr) != 0) return false;
    if (target && fresh) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderClear(renderer_);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void SdlCanvas::flush() {
    if (!indices_.empty()) render_triangles(batch_texture_, vertices_, indices_);
    vertices_.clear();
    indices_.clear();
}

namespace {

// Whether two triangles sharing two corners make the upright rectangle they seem to: the
// shared corners opposite, the other two on the remaining corners.
bool make_a_rect(const SDL_Vertex* v, const int* first, const int* second) {
    int shared[2], n = 0, own_first = -1, own_second = -1;
    for (int k = 0; k < 3; ++k) {
        const int i = second[k];
        if (i == first[0] || i == first[1] || i == first[2]) {
            if (n < 2) shared[n] = i;
            ++n;
        } else {
            own_second = i;
        }
    }
    if (n != 2) return true;  // not a pair SDL looks at
    for (int k = 0; k < 3; ++k)
        if (first[k] != shared[0] && first[k] != shared[1]) own_first = first[k];
    const SDL_FPoint a = v[shared[0]].position, b = v[shared[1]].position;
    const SDL_FPoint p = v[own_first].position, q = v[own_second].position;
    if (a.x == b.x || a.y == b.y) return false;
    auto at = [](SDL_FPoint c, float x, float y) { return c.x == x && c.y == y; };
    return (at(p, a.x, b.y) && at(q, b.x, a.y)) || (at(p, b.x, a.y) && at(q, a.x, b.y));
}

}  // namespace

void SdlCanvas::render_triangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
                                 const std::vector<int>& indices) {
    if (!software_) {
        SDL_RenderGeometry(renderer_, texture, vertices.data(), int(vertices.size()),
                           indices.data(), int(indices.size()));
        return;
    }
    // SDL's software renderer takes two triangles in a row that share two corners for a
    // rectangle when three corners line up, and can fill the wrong box (it may pick the
    // shared corner as the far one). Such a triangle gets corners of its own; real
    // rectangles are left to SDL, which fills them fast.
    apart_.assign(vertices.begin(), vertices.end());
    apart_order_.assign(indices.begin(), indices.end());
    for (size_t t = 3; t + 2 < apart_order_.size(); t += 3) {
        if (make_a_rect(apart_.data(), &apart_order_[t - 3], &apart_order_[t])) continue;
        for (size_t k = t; k < t + 3; ++k) {
            apart_.push_back(vertices[size_t(apart_order_[k])]);
            apart_order_[k] = int(apart_.size()) - 1;
        }
    }
    SDL_RenderGeometry(renderer_, texture, apart_.data(), int(apart_.size()), apart_order_.data(),
                       int(apart_order_.size()));
}

void SdlCanvas::queue(const Mesh& mesh, SDL_Texture* texture, Layering layering) {
    if (mesh.empty()) return;
    if (draw_as_rect(mesh, texture, layering)) return;
    if (texture != batch_texture_) {
        flush();
        batch_texture_ = texture;
    }
    const int base = int(vertices_.size());
    for (const Vertex& v : mesh.vertices) {
        // The software renderer cuts positions to whole pixels toward zero; cut them down
        // here instead, so that a shape moved by whole pixels (into a cached picture whose
        // corner lies elsewhere) lands on the same pixels, left or right of zero.
        const SDL_FPoint at =
            software_ ? SDL_FPoint{std::floor(v.x), std::floor(v.y)} : SDL_FPoint{v.x, v.y};
        vertices_.push_back(SDL_Vertex{at,
                                       SDL_Color{channel(v.color.r), channel(v.color.g),
                                                 channel(v.color.b), channel(v.color.a)},
                                       SDL_FPoint{v.u, v.v}});
    }
    for (int i : mesh.indices) indices_.push_back(base + i);
}

// Whatever lies wholly outside the clip costs nothing to skip; the renderer would still walk
// its triangles, and the software one pays dearly for it.
bool SdlCanvas::outside_clip(const Bounds& b) const {
    if (!clip_px_) return false;
    return b.x1 < clip_px_->x || b.y1 < clip_px_->y || b.x0 > clip_px_->right() ||
           b.y0 > clip_px_->bottom();
}

uint64_t SdlCanvas::texture_id(SDL_Texture* texture) {
    // Kept in the texture itself: a texture made later at the same address is another one.
    if (void* id = SDL_GetTextureUserData(texture)) return reinterpret_cast<uintptr_t>(id);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): SDL keeps a pointer; ours is a number.
    SDL_SetTextureUserData(texture, reinterpret_cast<void*>(uintptr_t(++next_id_)));
    return next_id_;
}

SDL_Texture* SdlCanvas::begin_scratch(int w, int h, SDL_Texture*& previous) {
    SDL_Texture* scratch =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratch) return nullptr;
    flush();
    previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, scratch);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return scratch;
}

void SdlCanvas::end_scratch(SDL_Texture* previous) {
    SDL_SetRenderTarget(renderer_, previous);
    apply_clip(clip_px_);
}

bool SdlCanvas::read_scratch(int w, int h) {
    pixels_.resize(size_t(w) * size_t(h));
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(),
                                w * 4) == 0;
}

SDL_Texture* SdlCanvas::upload_pixels(int w, int h) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex && SDL_UpdateTexture(tex, nullptr, pixels_.data(), w * 4) != 0) {
        SDL_DestroyTexture(tex);
        tex = nullptr;
    }
    return tex;
}

SDL_Texture* SdlCanvas::make_prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                                      SDL_Color mod) {
    SDL_Texture* previous = nullptr;
    SDL_Texture* out = begin_scratch(w, h, previous);
    if (!out) return nullptr;
    // Copied as it is (scaled when the size differs), alpha and all.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderCopy(renderer_, texture, &src, nullptr);
    SDL_SetTextureBlendMode(texture, mode);
    if (!white(mod)) {
        // The modulation as SDL's own blitters work it out, done once here.
        SDL_Texture* tinted = nullptr;
        if (read_scratch(w, h)) {
            const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
            for (uint32_t& p : pixels_) {
                const uint32_t a = (p >> 24) * ma / 255, r = ((p >> 16) & 0xff) * mr / 255;
                const uint32_t g = ((p >> 8) & 0xff) * mg / 255, b = (p & 0xff) * mb / 255;
                p = a << 24 | r << 16 | g << 8 | b;
            }
            tinted = upload_pixels(w, h);
        }
        SDL_DestroyTexture(out);
        out = tinted;
    }
    end_scratch(previous);
    if (out) SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
    return out;
}

SDL_Texture* SdlCanvas::prepared(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                                 SDL_Color mod) {
    const PreparedKey key{texture_id(texture), src.x, src.y, src.w, src.h, w, h, packed(mod)};
    auto it = prepared_.find(key);
    if (it != prepared_.end()) {
        it->second.used = frame_;
        return it->second.texture;
    }
    // The other colours of the same picture, most recently drawn first.
    PreparedKey first = key;
    first.mod = 0;
    auto others = [&](auto&& fn) {
        for (auto j = prepared_.lower_bound(first); j != prepared_.end(); ++j) {
            const PreparedKey& k = j->first;
            if (k.source != key.source || k.x != key.x || k.y != key.y || k.w != key.w ||
                k.h != key.h || k.out_w != key.out_w || k.out_h != key.out_h)
                break;
            fn(j);
        }
    };
    const size_t pixels = size_t(w) * size_t(h);
    // Only a shade or so away, and never into a picture that is kept.
    auto near = [&](uint32_t other) {
        for (int shift : {0, 8, 16, 24})
            if (std::abs(int((other >> shift) & 0xff) - int((key.mod >> shift) & 0xff)) >
                NEAR_SHADES)
                return false;
        return true;
    };
    if (prepared_this_frame_ + pixels > PREPARE_PER_FRAME && !in_offscreen()) {
        Picture* stand_in = nullptr;
        others([&](auto j) {
            if (near(j->first.mod) && (!stand_in || j->second.used > stand_in->used))
                stand_in = &j->second;
        });
        if (stand_in) {
            stand_in->used = frame_;
            return stand_in->texture;
        }
    }
    SDL_Texture* made = make_prepared(texture, src, w, h, mod);
    if (!made) return nullptr;
    prepared_this_frame_ += pixels;
    // An older colour nobody drew this frame or the last has had its day.
    std::vector<PreparedKey> stale;
    others([&](auto j) {
        if (frame_ - j->second.used > 1) stale.push_back(j->first);
    });
    for (const PreparedKey& k : stale) {
        auto j = prepared_.find(k);
        SDL_DestroyTexture(j->second.texture);
        prepared_bytes_ -= j->second.bytes;
        prepared_.erase(j);
    }
    prepared_[key] = {made, frame_, pixels * 4};
    prepared_bytes_ += pixels * 4;
    return made;
}

// An upright quad of one colour goes to SDL's rectangle fill or copy: the software renderer
// has fast paths for those and only a per-pixel loop for triangles.
bool SdlCanvas::draw_as_rect(const Mesh& mesh, SDL_Texture* texture, Layering layering) {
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
        if (software_) {
            // Both edges on the nearest whole pixel, the same wherever the rect is moved by
            // whole pixels (SDL would cut the corner and the size separately).
            const int px0 = int(std::floor(x0 + 0.5f)), py0 = int(std::floor(y0 + 0.5f));
            const SDL_Rect r{px0, py0, int(std::floor(x1 + 0.5f)) - px0,
                             int(std::floor(y1 + 0.5f)) - py0};
            if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
        } else {
            SDL_RenderFillRectF(renderer_, &dst);
        }
        if (a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return true;
    }
    if (!(u1 > u0) || !(w1 > w0)) return false;  // flipped: leave it to the triangles
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return false;
    SDL_Rect src{int(std::lround(u0 * tw)), int(std::lround(w0 * th)),
                 int(std::lround((u1 - u0) * tw)), int(std::lround((w1 - w0) * th))};
    if (src.w <= 0 || src.h <= 0) return false;
    SDL_Color mod{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    if (software_) {
        // Whole pixels (the software renderer would cut the fractions off anyway), and the
        // picture prepared at that size and colour so the copy is a plain one.
        const int px0 = int(std::floor(x0 + 0.5f)), py0 = int(std::floor(y0 + 0.5f));
        const int w = int(std::floor(x1 + 0.5f)) - px0, h = int(std::floor(y1 + 0.5f)) - py0;
        if (w <= 0 || h <= 0) return true;
        if ((w != src.w || h != src.h || !white(mod)) && w <= 4096 && h <= 4096) {
            if (SDL_Texture* ready = prepared(texture, src, w, h, mod)) {
                texture = ready;
                src = {0, 0, w, h};
                mod = {255, 255, 255, 255};
            }
        }
        dst = {float(px0), float(py0), float(w), float(h)};
    }
    flush();
    const bool modulated = !white(mod);
    if (modulated) {
        SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(texture, mod.a);
    }
    if (layering == Layering::Copy) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
    if (layering == Layering::Copy) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (modulated) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    return true;
}

SDL_Rect SdlCanvas::opaque_core(const std::vector<uint32_t>& argb, int w, int h) {
    auto opaque = [&](int x, int y) {
        return (argb[size_t(y) * size_t(w) + size_t(x)] >> 24) == 255;
    };
    // The widest opaque run of the middle row, then as many rows up and down as are opaque
    // over all of it: a rounded box's whole body but its corner bands.
    const int mid = h / 2;
    int x0 = 0;
    while (x0 < w && !opaque(x0, mid)) ++x0;
    int x1 = x0;
    while (x1 < w && opaque(x1, mid)) ++x1;
    if (x1 - x0 < 8) return {0, 0, 0, 0};
    auto row_opaque = [&](int y) {
        for (int x = x0; x < x1; ++x)
            if (!opaque(x, y)) return false;
        return true;
    };
    int y0 = mid, y1 = mid + 1;
    while (y0 > 0 && row_opaque(y0 - 1)) --y0;
    while (y1 < h && row_opaque(y1)) ++y1;
    if (y1 - y0 < 8) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool SdlCanvas::draw_kept_shape(const Mesh& mesh, const Bounds& b) {
    // One colour with any coverage: its triangles, blended in order over anything, add up to
    // that colour at some coverage per pixel, which a picture can hold.
    const Color& first = mesh.vertices[0].color;
    const Uint8 r = channel(first.r), g = channel(first.g), bl = channel(first.b);
    for (const Vertex& v : mesh.vertices)
        if (channel(v.color.r) != r || channel(v.color.g) != g || channel(v.color.b) != bl)
            return false;
    // The software renderer puts vertices on whole pixels (queue floors them): a shape is the
    // same picture wherever those land the same relative to each other.
    const int x0 = int(std::floor(b.x0)), y0 = int(std::floor(b.y0));
    const int w = int(std::floor(b.x1)) - x0 + 1, h = int(std::floor(b.y1)) - y0 + 1;
    if (w * h < SHAPE_MIN_AREA || w > SHAPE_MAX_SIDE || h > SHAPE_MAX_SIDE) return false;
    uint64_t key = mix(mix(mix(uint64_t(w), uint64_t(h)), mesh.vertices.size()),
                       uint64_t(r) << 16 | uint64_t(g) << 8 | bl);
    for (const Vertex& v : mesh.vertices) {
        const uint64_t at = uint64_t(uint32_t(int(std::floor(v.x)) - x0)) << 32 |
                            uint32_t(int(std::floor(v.y)) - y0);
        key = mix(mix(key, at), channel(v.color.a));
    }
    for (int i : mesh.indices) key = mix(key, uint64_t(i));
    seen_now_.insert(key);
    auto it = shapes_.find(key);
    if (it == shapes_.end()) {
        // Drawn once, it may be moving: only a shape seen in the frame before is kept.
        if (!seen_before_.count(key)) return false;
        SDL_Texture* previous = nullptr;
        SDL_Texture* target = begin_scratch(w, h, previous);
        if (!target) return false;
        shape_vertices_.clear();
        for (const Vertex& v : mesh.vertices)
            shape_vertices_.push_back(SDL_Vertex{
                SDL_FPoint{float(int(std::floor(v.x)) - x0), float(int(std::floor(v.y)) - y0)},
                SDL_Color{r, g, bl, channel(v.color.a)}, SDL_FPoint{0, 0}});
        render_triangles(nullptr, shape_vertices_, mesh.indices);
        // Blended onto nothing, the colour came out multiplied by the coverage; the coverage
        // is what was wanted, and the colour is known.
        SDL_Texture* tex = nullptr;
        if (read_scratch(w, h)) {
            const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
            for (uint32_t& p : pixels_) p = (p & 0xff000000u) | rgb;
            tex = upload_pixels(w, h);
        }
        end_scratch(previous);
        SDL_DestroyTexture(target);
        if (!tex) return false;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        const size_t bytes = size_t(w) * size_t(h) * 4;
        it = shapes_.emplace(key, KeptShape{{tex, frame_, bytes}, w, h, opaque_core(pixels_, w, h)})
                 .first;
        shape_bytes_ += bytes;
    }
    KeptShape& kept = it->second;
    kept.picture.used = frame_;
    flush();
    SDL_Texture* tex = kept.picture.texture;
    const SDL_Rect& c = kept.core;
    if (c.w <= 0 || c.h <= 0) {
        const SDL_Rect dst{x0, y0, kept.w, kept.h};
        SDL_RenderCopy(renderer_, tex, nullptr, &dst);
        return true;
    }
    // The opaque core copied as it is; only the strips round it are blended.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    const SDL_Rect core_dst{x0 + c.x, y0 + c.y, c.w, c.h};
    SDL_RenderCopy(renderer_, tex, &c, &core_dst);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    const SDL_Rect strips[4] = {
        {0, 0, kept.w, c.y},                         // above
        {0, c.y + c.h, kept.w, kept.h - c.y - c.h},  // below
        {0, c.y, c.x, c.h},                          // left
        {c.x + c.w, c.y, kept.w - c.x - c.w, c.h},   // right
    };
    for (const SDL_Rect& src : strips) {
        if (src.w <= 0 || src.h <= 0) continue;
        const SDL_Rect dst{x0 + src.x, y0 + src.y, src.w, src.h};
        SDL_RenderCopy(renderer_, tex, &src, &dst);
    }
    return true;
}

void SdlCanvas::submit(const Mesh& mesh, const Texture* texture, Layering layering) {
    if (texture && !texture->native()) return;
    if (mesh.empty()) return;
    Bounds b{mesh.vertices[0].x, mesh.vertices[0].y, mesh.vertices[0].x, mesh.vertices[0].y};
    for (const Vertex& v : mesh.vertices) {
        b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
        b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
    }
    if (outside_clip(b)) return;
    if (texture) {
        queue(mesh, texture->native(), layering);
        return;
    }
    // Not inside an offscreen picture: that is drawn once anyway, and exactly as directly.
    if (software_ && keep_shapes_ && !in_offscreen() && mesh.vertices.size() > 4 &&
        draw_kept_shape(mesh, b))
        return;
    queue(mesh, nullptr, layering);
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
    Bounds b{m.vertices[0].x, m.vertices[0].y, m.vertices[0].x, m.vertices[0].y};
    for (const Vertex& v : m.vertices) {
        b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
        b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
    }
    if (!outside_clip(b)) queue(m, block->texture);
}

}  // namespace engine
