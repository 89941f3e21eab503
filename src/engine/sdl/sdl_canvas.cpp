#include "engine/sdl/sdl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Prepared pictures kept at most (bytes); past it those not drawn lately go first.
constexpr size_t PREPARED_BUDGET = size_t(24) << 20;
// Pixels prepared in one frame while an earlier colour of the same picture can stand in.
constexpr size_t PREPARE_PER_FRAME = 400000;
// How far (in shades of 255) the colour of a stand-in may be from the one asked for.
constexpr int NEAR_SHADES = 6;
// Kept shapes at most (bytes).
constexpr size_t SHAPE_BUDGET = size_t(16) << 20;
// Smaller shapes cost little drawn directly; larger ones would not pay for their picture.
constexpr int SHAPE_MIN_AREA = 400;
constexpr int SHAPE_MAX_SIDE = 2048;
// A shape of more pixels than this keeps only what lies round its even middle, which is copied
// from a few rows of it: a panel on a large screen would hold megabytes, twice over while
// being made, and the buttons of a page add up.
constexpr int LARGE_SHAPE_PIXELS = 16384;
// A large shape is made a band of rows of about this many pixels at a time.
constexpr int SHAPE_BAND_PIXELS = 65536;
// The rows of a large shape's even middle copied at once: about this many pixels, and at
// most a quarter of the middle.
constexpr int TILE_PIXELS = 65536;
// A shape of one colour drawn directly over more pixels than this is drawn a band of rows
// of about this many at a time.
constexpr int TRIANGLE_BAND_PIXELS = 131072;
// Translucent fills at least this large are copied from a picture of their colour, kept while
// drawn, within a budget (bytes): the veil of a 1280 x 720 window fits, a phone's larger
// screen blends its veil as a fill rather than keep tens of megabytes for it.
constexpr double SOLID_MIN_AREA = 65536;
constexpr size_t SOLID_BUDGET = size_t(4) << 20;
// The pixels of a picture being made stay allocated for the next one up to this many.
constexpr size_t PIXELS_KEPT = 256 * 256;
// A prepared picture or kept shape not drawn for this many frames is let go.
constexpr uint64_t FORGET_AFTER = 180;
// A picture of a frame's beginning is kept when rasterising that beginning costs at least
// this many times a plain copy of the whole window (costs are estimates, see put()).
constexpr double START_WORTH = 1.0;
// A picture of a frame's beginning that no frame started from for this long is let go.
constexpr uint64_t START_FORGET_AFTER = 120;
// A frame larger than a desktop's 1920 x 1200 screen (a phone's long one: 2400 x 1080 and
// up) keeps no picture of its beginning, each changed frame is rasterised from its start,
// and no picture scaled up or tinted is kept prepared: either would hold another screenful
// of pixels or more, where memory is scarcest.
constexpr size_t LARGE_FRAME_BYTES = size_t(1920) * 1200 * 4;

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

// A hash of raw bytes, eight at a time: a frame's vertices pass through it every frame.
uint64_t mix_bytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return mix(h, w ^ n);
}

uint64_t color_bits(SDL_Color c) {
    return uint64_t(c.r) << 24 | uint64_t(c.g) << 16 | uint64_t(c.b) << 8 | c.a;
}

// The whole pixels a rect touches, with one to spare each side for the renderer's rounding.
SDL_Rect box_of(const SDL_FRect& r) {
    const int x0 = int(std::floor(r.x)) - 1, y0 = int(std::floor(r.y)) - 1;
    const int x1 = int(std::ceil(r.x + r.w)) + 1, y1 = int(std::ceil(r.y + r.h)) + 1;
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect united(const SDL_Rect& a, const SDL_Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}

double area(const SDL_FRect& r) {
    return double(std::max(0.0f, r.w)) * double(std::max(0.0f, r.h));
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer)
    : renderer_(renderer), textures_(renderer), text_cache_(renderer) {
    textures_.set_retirer(retirer_);
    text_cache_.set_retirer(retirer_.get());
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
    for (auto& [key, s] : shapes_) destroy(s);
    if (start_) SDL_DestroyTexture(start_);
    for (auto& [key, p] : solids_) SDL_DestroyTexture(p.texture);
}

void SdlCanvas::forget_unused(bool resized) {
    // Pictures not drawn for a while (a room left, an old shade of the daylight) are let go;
    // past the budget, those not drawn this frame or the last go too. A resized window draws
    // everything at another size: what was kept for the old one is let go at once.
    const bool over = prepared_bytes_ > PREPARED_BUDGET;
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        const uint64_t idle = frame_ - it->second.used;
        if (resized || idle > FORGET_AFTER || (over && idle > 1)) {
            SDL_DestroyTexture(it->second.texture);
            prepared_bytes_ -= it->second.bytes;
            it = prepared_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = solids_.begin(); it != solids_.end();) {
        if (resized || frame_ - it->second.used > 2) {
            retirer_->retire(it->second.texture);
            solid_bytes_ -= it->second.bytes;
            it = solids_.erase(it);
        } else {
            ++it;
        }
    }
    const bool shapes_over = shape_bytes_ > SHAPE_BUDGET;
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        const uint64_t idle = frame_ - it->second.picture.used;
        if (resized || idle > FORGET_AFTER || (shapes_over && idle > 1)) {
            destroy(it->second);
            shape_bytes_ -= it->second.picture.bytes;
            it = shapes_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlCanvas::begin_frame(int pixel_width, int pixel_height) {
    ++frame_;
    text_cache_.next_frame();
    const bool resized = frame_w_ > 0 && (pixel_width != frame_w_ || pixel_height != frame_h_);
    if (resized && start_) {
        SDL_DestroyTexture(start_);
        start_ = nullptr;
        start_ops_ = 0;
    }
    if (resized || frame_ % 30 == 0 || prepared_bytes_ > PREPARED_BUDGET ||
        shape_bytes_ > SHAPE_BUDGET || solid_bytes_ > SOLID_BUDGET / 2)
        forget_unused(resized);
    prepared_this_frame_ = 0;
    seen_before_.swap(seen_now_);
    seen_now_.clear();
    vertices_.clear();
    indices_.clear();
    batch_texture_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    bound_ = nullptr;
    ops_.clear();
    op_vertices_.clear();
    op_indices_.clear();
    prefix_.assign(1, mix(uint64_t(pixel_width) << 32 | uint32_t(pixel_height), 0));
    cost_.assign(1, 0.0);
    frame_w_ = pixel_width;
    frame_h_ = pixel_height;
    recording_ = true;
    retirer_->hold();
    Op clear;
    clear.kind = Op::Kind::Clear;
    clear.box = {0, 0, pixel_width, pixel_height};
    put(clear, mix(1, uint64_t(pixel_width) << 32 | uint32_t(pixel_height)), 0.0);
    reset_frame(pixel_width, pixel_height);
}

void SdlCanvas::end_frame() {
    flush();
    if (!recording_) return;
    recording_ = false;
    const uint64_t whole = prefix_.back();
    changed_ = !resting_ || redraw_ || whole != shown_hash_;
    if (changed_) {
        const bool partly =
            resting_ && software_ && !redraw_ && window_holds_last_ && damage(parts_);
        keep_start();
        if (partly) {
            for (const SDL_Rect& part : parts_) rasterise_part(part);
        } else {
            rasterise();
        }
        if (start_ && frame_ - start_used_ > START_FORGET_AFTER) {
            SDL_DestroyTexture(start_);
            start_ = nullptr;
            start_ops_ = 0;
        }
        shown_hash_ = whole;
        redraw_ = false;
        window_holds_last_ = true;
        ++rasterised_;
    }
    last_prefix_.swap(prefix_);
    last_ops_.swap(ops_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    retirer_->release();
}

void SdlCanvas::put(const Op& op, uint64_t hash, double cost) {
    ops_.push_back(op);
    ops_.back().hash = hash;
    prefix_.push_back(mix(prefix_.back(), hash));
    cost_.push_back(cost_.back() + cost);
}

void SdlCanvas::do_fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend) {
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_SetRenderDrawBlendMode(renderer_, blend);
    SDL_RenderFillRectF(renderer_, &dst);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlCanvas::do_copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                        SDL_Color mod, SDL_BlendMode blend) {
    const bool modulated = !white(mod);
    if (modulated) {
        SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(texture, mod.a);
    }
    SDL_BlendMode was = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &was);
    if (was != blend) SDL_SetTextureBlendMode(texture, blend);
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
    if (was != blend) SDL_SetTextureBlendMode(texture, was);
    if (modulated) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
}

SDL_Texture* SdlCanvas::solid(int w, int h, SDL_Color color) {
    const uint64_t key = mix(uint64_t(w) << 32 | uint32_t(h), packed(color));
    auto it = solids_.find(key);
    if (it != solids_.end()) {
        it->second.used = frame_;
        return it->second.texture;
    }
    // As for shapes: only a fill that was there the frame before (a fade is left to SDL).
    const uint64_t seen = mix(key, 0x5011d);
    seen_now_.insert(seen);
    if (!seen_before_.count(seen)) return nullptr;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (solid_bytes_ + bytes > SOLID_BUDGET) return nullptr;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    pixels_.assign(size_t(w) * size_t(h), uint32_t(color.a) << 24 | uint32_t(color.r) << 16 |
                                              uint32_t(color.g) << 8 | color.b);
    const bool updated = SDL_UpdateTexture(tex, nullptr, pixels_.data(), w * 4) == 0;
    release_pixels();
    if (!updated) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    solids_[key] = {tex, frame_, bytes};
    solid_bytes_ += bytes;
    return tex;
}

void SdlCanvas::fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend) {
    if (blend == SDL_BLENDMODE_BLEND && color.a == 0) return;
    // SDL's software renderer blends a rectangle of one colour pixel by pixel, and copies a
    // picture with an alpha channel four times as fast: a large veil is such a picture.
    if (software_ && keep_shapes_ && blend == SDL_BLENDMODE_BLEND && color.a < 255 &&
        area(dst) >= SOLID_MIN_AREA && dst.w == std::floor(dst.w) && dst.h == std::floor(dst.h)) {
        if (SDL_Texture* tex = solid(int(dst.w), int(dst.h), color)) {
            copy(tex, SDL_Rect{0, 0, int(dst.w), int(dst.h)}, dst, SDL_Color{255, 255, 255, 255},
                 SDL_BLENDMODE_BLEND);
            return;
        }
    }
    if (!writing_down()) {
        do_fill(dst, color, blend);
        return;
    }
    Op op;
    op.kind = Op::Kind::Fill;
    op.dst = dst;
    op.box = box_of(dst);
    op.color = color;
    op.blend = blend;
    uint64_t h = mix_bytes(2, &dst, sizeof dst);
    h = mix(h, color_bits(color) << 8 | uint64_t(blend));
    put(op, h, area(dst) * (blend == SDL_BLENDMODE_NONE ? 0.3 : 2.0));
}

void SdlCanvas::copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
                     SDL_BlendMode blend) {
    if (blend == SDL_BLENDMODE_BLEND && mod.a == 0) return;
    if (!writing_down()) {
        do_copy(texture, src, dst, mod, blend);
        return;
    }
    Op op;
    op.kind = Op::Kind::Copy;
    op.texture = texture;
    op.src = src;
    op.dst = dst;
    op.box = box_of(dst);
    op.color = mod;
    op.blend = blend;
    uint64_t h = mix(3, texture_id(texture));
    h = mix_bytes(h, &src, sizeof src);
    h = mix_bytes(h, &dst, sizeof dst);
    h = mix(h, color_bits(mod) << 8 | uint64_t(blend));
    const bool plain = blend == SDL_BLENDMODE_NONE && white(mod);
    put(op, h, area(dst) * (plain ? 0.3 : white(mod) ? 2.0 : 3.0));
}

void SdlCanvas::set_clip_now(const Op& op) {
    SDL_RenderSetClipRect(renderer_, op.clipped ? &op.rect : nullptr);
}

void SdlCanvas::run(const Op& op) {
    switch (op.kind) {
        case Op::Kind::Clear:
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderClear(renderer_);
            // Untextured geometry uses the draw blend mode, which starts as "none".
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            break;
        case Op::Kind::Clip:
            set_clip_now(op);
            break;
        case Op::Kind::Fill:
            do_fill(op.dst, op.color, op.blend);
            break;
        case Op::Kind::Copy:
            do_copy(op.texture, op.src, op.dst, op.color, op.blend);
            break;
        case Op::Kind::Geometry:
            render_triangles(op.texture, op_vertices_.data() + op.first_vertex, op.vertex_count,
                             op_indices_.data() + op.first_index, op.index_count);
            break;
    }
}

bool SdlCanvas::damage(std::vector<SDL_Rect>& out) const {
    out.clear();
    const SDL_Rect window{0, 0, frame_w_, frame_h_};
    // Both frames cut at their clips: the same clips in the same order, or all of it anew.
    auto cuts = [](const std::vector<Op>& list, std::vector<size_t>& at) {
        at.clear();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].kind != Op::Kind::Fill && list[i].kind != Op::Kind::Copy &&
                list[i].kind != Op::Kind::Geometry)
                at.push_back(i);
        at.push_back(list.size());
    };
    cuts(ops_, cuts_now_);
    cuts(last_ops_, cuts_before_);
    if (cuts_now_.size() != cuts_before_.size()) return false;
    for (size_t k = 0; k + 1 < cuts_now_.size(); ++k) {
        const size_t a0 = cuts_now_[k], b0 = cuts_before_[k];
        if (ops_[a0].hash != last_ops_[b0].hash) return false;
    }
    auto add = [&](const Op& op, const SDL_Rect& clip) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&op.box, &clip, &r)) return;
        // Joined to a part it touches; the parts stay few.
        for (SDL_Rect& d : out)
            if (SDL_HasIntersection(&d, &r)) {
                d = united(d, r);
                return;
            }
        out.push_back(r);
    };
    for (size_t k = 0; k + 1 < cuts_now_.size(); ++k) {
        // The steps between two clips, compared from both ends; in runs of the same length
        // the steps are paired one to one and only those that differ count.
        const size_t a0 = cuts_now_[k] + 1, a1 = cuts_now_[k + 1];
        const size_t b0 = cuts_before_[k] + 1, b1 = cuts_before_[k + 1];
        const Op& cut = ops_[cuts_now_[k]];
        SDL_Rect clip = window;
        if (cut.kind == Op::Kind::Clip && cut.clipped &&
            !SDL_IntersectRect(&cut.rect, &window, &clip))
            continue;
        size_t head = 0;
        while (a0 + head < a1 && b0 + head < b1 &&
               ops_[a0 + head].hash == last_ops_[b0 + head].hash)
            ++head;
        size_t tail = 0;
        while (a0 + head + tail < a1 && b0 + head + tail < b1 &&
               ops_[a1 - 1 - tail].hash == last_ops_[b1 - 1 - tail].hash)
            ++tail;
        const bool paired = a1 - a0 == b1 - b0;
        for (size_t i = head; a0 + i + tail < a1; ++i)
            if (!paired || ops_[a0 + i].hash != last_ops_[b0 + i].hash) add(ops_[a0 + i], clip);
        for (size_t i = head; b0 + i + tail < b1; ++i)
            if (!paired || ops_[a0 + i].hash != last_ops_[b0 + i].hash)
                add(last_ops_[b0 + i], clip);
    }
    // Parts that came to overlap as they grew are joined, and many are made one.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < out.size() && !joined; ++i)
            for (size_t j = i + 1; j < out.size() && !joined; ++j)
                if (SDL_HasIntersection(&out[i], &out[j]) || out.size() > 8) {
                    out[i] = united(out[i], out[j]);
                    out.erase(out.begin() + long(j));
                    joined = true;
                }
    }
    double total = 0;
    for (const SDL_Rect& d : out) total += double(d.w) * double(d.h);
    // Past half the window, the whole frame (from a picture of its beginning) is cheaper.
    return !out.empty() && 2.0 * total <= double(frame_w_) * double(frame_h_);
}

bool SdlCanvas::start_serves() const {
    return resting_ && software_ && offscreen_ && start_ && start_w_ == frame_w_ &&
           start_h_ == frame_h_ && start_ops_ > 0 && start_ops_ <= ops_.size() &&
           prefix_[start_ops_] == start_hash_;
}

void SdlCanvas::rasterise_part(const SDL_Rect& area) {
    SDL_Rect clip = area;
    bool open = true;  // the clip in force is not empty
    auto set_clip = [&](const SDL_Rect& r) {
        open = r.w > 0 && r.h > 0;
        // SDL takes an empty rect for no clip at all.
        const SDL_Rect none{-1, -1, 1, 1};
        SDL_RenderSetClipRect(renderer_, open ? &r : &none);
    };
    // What this frame begins with, as a picture of it: there, from that picture (a scene's
    // backdrop and stage under a moving figure are not drawn again).
    size_t from = 0;
    if (start_serves()) {
        SDL_RenderSetClipRect(renderer_, &area);
        SDL_RenderCopy(renderer_, start_, &area, &area);
        start_used_ = frame_;
        from = start_ops_;
        if (const Op* before = clip_before(from);
            before && before->clipped && !SDL_IntersectRect(&before->rect, &area, &clip))
            clip = {0, 0, 0, 0};
    }
    set_clip(clip);
    for (size_t i = from; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        switch (op.kind) {
            case Op::Kind::Clear:
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(renderer_, &area);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                break;
            case Op::Kind::Clip:
                if (!op.clipped)
                    clip = area;
                else if (!SDL_IntersectRect(&op.rect, &area, &clip))
                    clip = {0, 0, 0, 0};
                set_clip(clip);
                break;
            default:
                if (open && SDL_HasIntersection(&op.box, &clip)) run(op);
                break;
        }
    }
}

void SdlCanvas::run_range(size_t from, size_t to) {
    for (size_t i = from; i < to && i < ops_.size(); ++i) run(ops_[i]);
}

const SdlCanvas::Op* SdlCanvas::clip_before(size_t index) const {
    for (size_t i = std::min(index, ops_.size()); i-- > 0;)
        if (ops_[i].kind == Op::Kind::Clip) return &ops_[i];
    return nullptr;
}

bool SdlCanvas::ensure_start_picture(int w, int h) {
    if (size_t(w) * size_t(h) * 4 > LARGE_FRAME_BYTES) return false;
    if (start_ && start_w_ == w && start_h_ == h) return true;
    if (start_) SDL_DestroyTexture(start_);
    start_ = nullptr;
    start_ops_ = 0;
    // The window's own format: a plain copy back gives the very pixels drawn.
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return false;
    start_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!start_) return false;
    SDL_SetTextureBlendMode(start_, SDL_BLENDMODE_NONE);
    start_w_ = w;
    start_h_ = h;
    start_used_ = frame_;
    return true;
}

void SdlCanvas::keep_start() {
    if (!(resting_ && software_ && offscreen_)) return;
    // How many steps this frame shares with the last one.
    const size_t n = ops_.size();
    size_t same = 0;
    const size_t m = std::min(n, last_prefix_.empty() ? size_t(0) : last_prefix_.size() - 1);
    while (same < m && prefix_[same + 1] == last_prefix_[same + 1]) ++same;
    const bool serves = start_serves();
    size_t from = serves ? start_ops_ : 0;
    // What the last two frames began with is likely to begin the next one too: kept as a
    // picture when rasterising it costs enough.
    if (same <= from || cost_[same] - cost_[from] < START_WORTH * frame_w_ * frame_h_ ||
        !ensure_start_picture(frame_w_, frame_h_))
        return;
    if (!(serves && start_ops_ == from)) from = 0;  // a picture made anew holds nothing yet
    SDL_SetRenderTarget(renderer_, start_);
    if (const Op* clip = clip_before(from))
        set_clip_now(*clip);
    else
        SDL_RenderSetClipRect(renderer_, nullptr);
    run_range(from, same);
    start_ops_ = same;
    start_hash_ = prefix_[same];
    SDL_SetRenderTarget(renderer_, nullptr);
}

void SdlCanvas::rasterise() {
    size_t from = 0;
    if (start_serves()) {
        start_used_ = frame_;
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, start_, nullptr, nullptr);
        from = start_ops_;
        if (const Op* clip = clip_before(from)) set_clip_now(*clip);
    }
    run_range(from, ops_.size());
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
    tex->guard(retirer_);
    return tex;
}

bool SdlCanvas::bind_offscreen(const Texture* target, bool fresh) {
    flush();
    batch_texture_ = nullptr;
    if (SDL_SetRenderTarget(renderer_, target ? target->native() : nullptr) != 0) return false;
    bound_ = target;
    if (target && fresh) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderClear(renderer_);
        // Drawn anew, it is another picture to whoever kept its look.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): SDL keeps a pointer; ours is a number.
        SDL_SetTextureUserData(target->native(), reinterpret_cast<void*>(uintptr_t(++next_id_)));
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void SdlCanvas::flush() {
    if (indices_.empty()) return;
    if (writing_down()) {
        Op op;
        op.kind = Op::Kind::Geometry;
        op.texture = batch_texture_;
        op.first_vertex = uint32_t(op_vertices_.size());
        op.vertex_count = uint32_t(vertices_.size());
        op.first_index = uint32_t(op_indices_.size());
        op.index_count = uint32_t(indices_.size());
        op_vertices_.insert(op_vertices_.end(), vertices_.begin(), vertices_.end());
        op_indices_.insert(op_indices_.end(), indices_.begin(), indices_.end());
        uint64_t h = mix(4, batch_texture_ ? texture_id(batch_texture_) : 0);
        h = mix_bytes(h, vertices_.data(), vertices_.size() * sizeof(SDL_Vertex));
        h = mix_bytes(h, indices_.data(), indices_.size() * sizeof(int));
        float bx0 = vertices_[0].position.x, bx1 = bx0, by0 = vertices_[0].position.y, by1 = by0;
        for (const SDL_Vertex& v : vertices_) {
            bx0 = std::min(bx0, v.position.x), bx1 = std::max(bx1, v.position.x);
            by0 = std::min(by0, v.position.y), by1 = std::max(by1, v.position.y);
        }
        op.box = box_of(SDL_FRect{bx0, by0, bx1 - bx0, by1 - by0});
        // The software rasteriser walks each triangle's bounds.
        double cost = 0;
        for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
            const SDL_FPoint& a = vertices_[size_t(indices_[t])].position;
            const SDL_FPoint& b = vertices_[size_t(indices_[t + 1])].position;
            const SDL_FPoint& c = vertices_[size_t(indices_[t + 2])].position;
            const float w = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
            const float hh = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
            cost += double(w + 1) * double(hh + 1) * 3.0;
        }
        put(op, h, cost);
    } else {
        render_triangles(batch_texture_, vertices_.data(), vertices_.size(), indices_.data(),
                         indices_.size());
    }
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

void SdlCanvas::render_triangles(SDL_Texture* texture, const SDL_Vertex* vertices,
                                 size_t vertex_count, const int* indices, size_t index_count) {
    if (!software_) {
        SDL_RenderGeometry(renderer_, texture, vertices, int(vertex_count), indices,
                           int(index_count));
        return;
    }
    // SDL's software renderer takes two triangles in a row that share two corners for a
    // rectangle when three corners line up, and can fill the wrong box (it may pick the
    // shared corner as the far one). Such a triangle gets corners of its own; real
    // rectangles are left to SDL, which fills them fast.
    apart_.assign(vertices, vertices + vertex_count);
    apart_order_.assign(indices, indices + index_count);
    for (size_t t = 3; t + 2 < apart_order_.size(); t += 3) {
        if (make_a_rect(apart_.data(), &apart_order_[t - 3], &apart_order_[t])) continue;
        for (size_t k = t; k < t + 3; ++k) {
            apart_.push_back(vertices[size_t(apart_order_[k])]);
            apart_order_[k] = int(apart_.size()) - 1;
        }
    }
    // A blended triangle of one colour costs SDL a scratch surface the size of its bounds
    // within the clip: a large shape goes through in bands of rows, each its own clip, and
    // lands on the very pixels it would in one go.
    SDL_Rect area{0, 0, 0, 0};
    if (!texture && !apart_.empty()) {
        float x0 = apart_[0].position.x, x1 = x0, y0 = apart_[0].position.y, y1 = y0;
        for (const SDL_Vertex& v : apart_) {
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
        const SDL_Rect bounds = box_of(SDL_FRect{x0, y0, x1 - x0, y1 - y0});
        SDL_Rect clip{0, 0, 0, 0};
        if (SDL_RenderIsClipEnabled(renderer_))
            SDL_RenderGetClipRect(renderer_, &clip);
        else
            SDL_GetRendererOutputSize(renderer_, &clip.w, &clip.h);
        if (!SDL_IntersectRect(&bounds, &clip, &area)) area = {0, 0, 0, 0};
    }
    if (double(area.w) * double(area.h) <= TRIANGLE_BAND_PIXELS) {
        SDL_RenderGeometry(renderer_, texture, apart_.data(), int(apart_.size()),
                           apart_order_.data(), int(apart_order_.size()));
        return;
    }
    SDL_Rect clip{0, 0, 0, 0};
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
    const int band = std::max(1, TRIANGLE_BAND_PIXELS / area.w);
    for (int y = area.y; y < area.y + area.h; y += band) {
        const SDL_Rect rows{area.x, y, area.w, std::min(band, area.y + area.h - y)};
        SDL_RenderSetClipRect(renderer_, &rows);
        SDL_RenderGeometry(renderer_, nullptr, apart_.data(), int(apart_.size()),
                           apart_order_.data(), int(apart_order_.size()));
    }
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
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

SDL_Texture* SdlCanvas::begin_scratch(int w, int h, SDL_Texture*& previous, bool clear) {
    SDL_Texture* scratch =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratch) return nullptr;
    flush();
    previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, scratch);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (clear) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderClear(renderer_);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return scratch;
}

void SdlCanvas::end_scratch(SDL_Texture* previous) {
    SDL_SetRenderTarget(renderer_, previous);
    // The window's clip is set when its frame is rasterised; an offscreen picture's now.
    if (!writing_down()) set_clip_now(clip_op(clip_px_));
}

bool SdlCanvas::read_scratch(int w, int h) {
    pixels_.resize(size_t(w) * size_t(h));
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(),
                                w * 4) == 0;
}

void SdlCanvas::release_pixels() {
    // A large picture's pixels are not kept for the next one: a veil or a panel on a large
    // screen would hold megabytes between the few times one is made.
    if (pixels_.capacity() > PIXELS_KEPT) std::vector<uint32_t>().swap(pixels_);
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
                                      SDL_Color mod, SDL_Texture* sized) {
    SDL_Texture* previous = nullptr;
    SDL_Texture* out = nullptr;
    if (sized) {
        // The pixels read straight from the picture already scaled to this size in white.
        flush();
        previous = SDL_GetRenderTarget(renderer_);
        if (SDL_SetRenderTarget(renderer_, sized) != 0) return nullptr;
    } else {
        // The copy writes every pixel of it: no clearing first.
        out = begin_scratch(w, h, previous, false);
        if (!out) return nullptr;
        // Copied as it is (scaled when the size differs), alpha and all.
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(texture, &mode);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_RenderCopy(renderer_, texture, &src, nullptr);
        SDL_SetTextureBlendMode(texture, mode);
    }
    if (white(mod)) {
        end_scratch(previous);
    } else {
        const bool read = read_scratch(w, h);
        end_scratch(previous);
        // The scratch goes before its tinted copy is made: the two are never held at once.
        if (out) SDL_DestroyTexture(out);
        out = nullptr;
        if (read) {
            // The modulation as SDL's own blitters work it out, done once here.
            const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
            for (uint32_t& p : pixels_) {
                const uint32_t a = (p >> 24) * ma / 255, r = ((p >> 16) & 0xff) * mr / 255;
                const uint32_t g = ((p >> 8) & 0xff) * mg / 255, b = (p & 0xff) * mb / 255;
                p = a << 24 | r << 16 | g << 8 | b;
            }
            out = upload_pixels(w, h);
        }
        release_pixels();
    }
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
    // A colour that follows another of the frame before (the daylight, a room brightening
    // with the morning) is tinted from the picture scaled once in white and kept while the
    // colour moves, rather than scaled anew each frame.
    SDL_Texture* sized = nullptr;
    const uint32_t plain = packed(SDL_Color{255, 255, 255, 255});
    if (key.mod != plain && (w != src.w || h != src.h)) {
        bool moving = false;
        others([&](auto j) {
            moving = moving || (j->first.mod != plain && frame_ - j->second.used <= 1);
        });
        PreparedKey white_key = key;
        white_key.mod = plain;
        if (auto j = prepared_.find(white_key); j != prepared_.end()) {
            j->second.used = frame_;
            sized = j->second.texture;
        } else if (moving) {
            sized = make_prepared(texture, src, w, h, SDL_Color{255, 255, 255, 255}, nullptr);
            if (sized) {
                prepared_[white_key] = {sized, frame_, pixels * 4};
                prepared_bytes_ += pixels * 4;
                prepared_this_frame_ += pixels;
            }
        }
    }
    SDL_Texture* made = make_prepared(texture, src, w, h, mod, sized);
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
        const SDL_Color color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
        // An opaque fill needs no blending: a plain fill is many times faster in software.
        const SDL_BlendMode blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (software_) {
            // Both edges on the nearest whole pixel, the same wherever the rect is moved by
            // whole pixels (SDL would cut the corner and the size separately).
            const int px0 = int(std::floor(x0 + 0.5f)), py0 = int(std::floor(y0 + 0.5f));
            const int pw = int(std::floor(x1 + 0.5f)) - px0, ph = int(std::floor(y1 + 0.5f)) - py0;
            if (pw > 0 && ph > 0)
                fill(SDL_FRect{float(px0), float(py0), float(pw), float(ph)}, color, blend);
        } else {
            fill(dst, color, blend);
        }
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
        // picture prepared at that size and colour so the copy is a plain one. Its opacity is
        // left to the copy: a fade would otherwise prepare the picture anew every frame.
        const int px0 = int(std::floor(x0 + 0.5f)), py0 = int(std::floor(y0 + 0.5f));
        const int w = int(std::floor(x1 + 0.5f)) - px0, h = int(std::floor(y1 + 0.5f)) - py0;
        if (w <= 0 || h <= 0) return true;
        const SDL_Color colour{mod.r, mod.g, mod.b, 255};
        // A large frame keeps only pictures scaled down in white: one scaled up or tinted
        // (the whole street under a panel) is scaled and tinted as it is drawn.
        const bool large_frame = size_t(frame_w_) * size_t(frame_h_) * 4 > LARGE_FRAME_BYTES;
        const bool direct = large_frame && (!white(colour) ||
                                            size_t(w) * size_t(h) > size_t(src.w) * size_t(src.h));
        if ((w != src.w || h != src.h || !white(colour)) && !direct && w <= 4096 && h <= 4096) {
            if (SDL_Texture* ready = prepared(texture, src, w, h, colour)) {
                texture = ready;
                src = {0, 0, w, h};
                mod = {255, 255, 255, mod.a};
            }
        }
        dst = {float(px0), float(py0), float(w), float(h)};
    }
    flush();
    copy(texture, src, dst, mod,
         layering == Layering::Copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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

void SdlCanvas::destroy(KeptShape& shape) {
    if (shape.picture.texture) SDL_DestroyTexture(shape.picture.texture);
    if (shape.tile) SDL_DestroyTexture(shape.tile);
    for (const Piece& piece : shape.pieces) SDL_DestroyTexture(piece.texture);
    shape.picture.texture = shape.tile = nullptr;
    shape.pieces.clear();
}

bool SdlCanvas::make_large_shape(KeptShape& out, const std::vector<int>& indices, uint32_t rgb) {
    const int w = out.w, h = out.h;
    const int band = std::clamp(SHAPE_BAND_PIXELS / w, 1, h);
    SDL_Texture* previous = nullptr;
    SDL_Texture* scratch = begin_scratch(w, band, previous, false);
    if (!scratch) return false;
    pixels_.resize(size_t(w) * size_t(band));
    int loaded = -1, moved = 0;  // the band's first row in pixels_; how far up the vertices are
    bool ok = true;
    // Row y of the shape, in its colour: its band drawn, with the shape moved up by whole
    // pixels, which the software renderer draws exactly as it would lower down.
    auto row = [&](int y) -> const uint32_t* {
        const int first = y / band * band;
        if (first != loaded && ok) {
            for (SDL_Vertex& v : shape_vertices_) v.position.y -= float(first - moved);
            moved = first;
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderClear(renderer_);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            render_triangles(nullptr, shape_vertices_.data(), shape_vertices_.size(),
                             indices.data(), indices.size());
            const SDL_Rect rows{0, 0, w, std::min(band, h - first)};
            ok = SDL_RenderReadPixels(renderer_, &rows, SDL_PIXELFORMAT_ARGB8888, pixels_.data(),
                                      w * 4) == 0;
            for (size_t i = 0; i < size_t(w) * size_t(rows.h); ++i)
                pixels_[i] = (pixels_[i] & 0xff000000u) | rgb;
            loaded = first;
        }
        return pixels_.data() + size_t(y - first) * size_t(w);
    };
    // The even middle: the run of the centre pixel along each row above and below the middle
    // one, and of the rectangles within those runs, grown a row at a time from the middle, the
    // largest (a box's body, a disc's inner square).
    const int mid = h / 2, cx = w / 2;
    const uint32_t even = row(mid)[cx];
    std::vector<int> left(size_t(h), cx), right(size_t(h), cx);
    auto run = [&](int y) {
        const uint32_t* p = row(y);
        if (p[cx] != even) return false;
        int l = cx, r = cx + 1;
        while (l > 0 && p[l - 1] == even) --l;
        while (r < w && p[r] == even) ++r;
        left[size_t(y)] = l, right[size_t(y)] = r;
        return true;
    };
    run(mid);
    int top = mid, bottom = mid + 1;
    while (top > 0 && run(top - 1)) --top;
    while (bottom < h && run(bottom)) ++bottom;
    int x0 = left[size_t(mid)], x1 = right[size_t(mid)], y0 = mid, y1 = mid + 1;
    // An opaque middle may be filled rather than copied, which rounds a fade a shade apart:
    // it keeps the middle row's width, as a whole picture's opaque part does.
    auto covers = [&](int y) { return left[size_t(y)] <= x0 && right[size_t(y)] >= x1; };
    if ((even >> 24) == 255) {
        while (y0 > top && covers(y0 - 1)) --y0;
        while (y1 < bottom && covers(y1)) ++y1;
    }
    for (int a = mid, b = mid + 1, l = x0, r = x1;
         (even >> 24) != 255 && (a > top || b < bottom);) {
        const int up_w =
            a > top ? std::min(r, right[size_t(a - 1)]) - std::max(l, left[size_t(a - 1)]) : -1;
        const int down_w =
            b < bottom ? std::min(r, right[size_t(b)]) - std::max(l, left[size_t(b)]) : -1;
        const int y = a > top && (b == bottom || up_w >= down_w) ? --a : b++;
        l = std::max(l, left[size_t(y)]), r = std::min(r, right[size_t(y)]);
        if (double(r - l) * double(b - a) > double(x1 - x0) * double(y1 - y0))
            x0 = l, x1 = r, y0 = a, y1 = b;
    }
    const bool core = ok && x1 - x0 >= 8 && y1 - y0 >= 8;
    size_t bytes = 0;
    auto add_piece = [&](const SDL_Rect& at) {
        if (at.w <= 0 || at.h <= 0) return;
        SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, at.w, at.h);
        if (!tex) {
            ok = false;
            return;
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        out.pieces.push_back({tex, at});
        bytes += size_t(at.w) * size_t(at.h) * 4;
    };
    if (core) {
        out.core = {x0, y0, x1 - x0, y1 - y0};
        add_piece({0, 0, w, y0});              // above
        add_piece({0, y1, w, h - y1});         // below
        add_piece({0, y0, x0, y1 - y0});       // left
        add_piece({x1, y0, w - x1, y1 - y0});  // right
    } else {
        add_piece({0, 0, w, h});
    }
    // Every band once more, into the pieces it crosses.
    for (int first = 0; ok && first < h; first += band) {
        row(first);
        const SDL_Rect rows{0, first, w, std::min(band, h - first)};
        for (const Piece& piece : out.pieces) {
            SDL_Rect part;
            if (!ok || !SDL_IntersectRect(&piece.at, &rows, &part)) continue;
            const SDL_Rect into{part.x - piece.at.x, part.y - piece.at.y, part.w, part.h};
            ok = SDL_UpdateTexture(
                     piece.texture, &into,
                     pixels_.data() + size_t(part.y - first) * size_t(w) + size_t(part.x),
                     w * 4) == 0;
        }
    }
    end_scratch(previous);
    SDL_DestroyTexture(scratch);
    // A middle of no opacity leaves what is under it: nothing to copy there.
    if (ok && core && (even >> 24) != 0) {
        out.tile_w = x1 - x0;
        out.tile_h = std::clamp(std::min(TILE_PIXELS / out.tile_w, (y1 - y0 + 3) / 4), 1, y1 - y0);
        pixels_.assign(size_t(out.tile_w) * size_t(out.tile_h), even);
        out.tile = upload_pixels(out.tile_w, out.tile_h);
        ok = out.tile != nullptr;
        if (out.tile) SDL_SetTextureBlendMode(out.tile, SDL_BLENDMODE_BLEND);
        bytes += size_t(out.tile_w) * size_t(out.tile_h) * 4;
        out.core_opaque = (even >> 24) == 255;
    }
    release_pixels();
    if (!ok) {
        destroy(out);
        return false;
    }
    out.picture = {nullptr, frame_, bytes};
    return true;
}

bool SdlCanvas::draw_kept_shape(const Mesh& mesh, const Bounds& b) {
    // One colour with any coverage: its triangles, blended in order over anything, add up to
    // that colour at some coverage per pixel, which a picture can hold.
    const Color& first = mesh.vertices[0].color;
    const Uint8 r = channel(first.r), g = channel(first.g), bl = channel(first.b);
    Uint8 top = 0;  // the most opaque vertex
    for (const Vertex& v : mesh.vertices) {
        if (channel(v.color.r) != r || channel(v.color.g) != g || channel(v.color.b) != bl)
            return false;
        top = std::max(top, channel(v.color.a));
    }
    // A shape whose vertices are either clear or `top` is, at any `top`, the same picture
    // copied at that opacity: one that fades in or out is kept once.
    bool fades = top > 0 && top < 255;
    for (const Vertex& v : mesh.vertices) {
        const Uint8 a = channel(v.color.a);
        if (a != 0 && a != top) fades = false;
    }
    // The software renderer puts vertices on whole pixels (queue floors them): a shape is the
    // same picture wherever those land the same relative to each other.
    const int x0 = int(std::floor(b.x0)), y0 = int(std::floor(b.y0));
    const int w = int(std::floor(b.x1)) - x0 + 1, h = int(std::floor(b.y1)) - y0 + 1;
    if (w * h < SHAPE_MIN_AREA || w > SHAPE_MAX_SIDE || h > SHAPE_MAX_SIDE) return false;
    // `any` leaves the colour and a fade's opacity out: the shape's coverage alone.
    auto key_of = [&](bool any) {
        const bool opaque_top = any && fades;
        uint64_t key = mix(mix(mix(uint64_t(w), uint64_t(h)), mesh.vertices.size()),
                           any ? uint64_t(1) << 24 : uint64_t(r) << 16 | uint64_t(g) << 8 | bl);
        for (const Vertex& v : mesh.vertices) {
            const uint64_t at = uint64_t(uint32_t(int(std::floor(v.x)) - x0)) << 32 |
                                uint32_t(int(std::floor(v.y)) - y0);
            const Uint8 a = channel(v.color.a);
            key = mix(mix(key, at), opaque_top && a ? 255 : a);
        }
        for (int i : mesh.indices) key = mix(key, uint64_t(i));
        return any ? mix(key, 0x0fade) : key;
    };
    // A shape that stays as it is keeps its colour and opacity in its picture (a plain copy
    // and blend, the fastest). One that was not there as it is the frame before may be
    // changing colour or fading (a room brightening with the morning): its coverage is kept
    // in white and copied in the colour and at the opacity of the frame.
    // A shape whose coverage is kept already is copied from that in any colour: drawing a
    // picture of its own for a colour that held for two frames would cost more than it saves.
    const uint64_t exact = key_of(false);
    seen_now_.insert(exact);
    uint64_t key = exact;
    bool any = false;
    auto it = shapes_.find(exact);
    if (it == shapes_.end()) {
        const uint64_t coverage = key_of(true);
        auto kept_coverage = shapes_.find(coverage);
        if (kept_coverage != shapes_.end() || !seen_before_.count(exact)) {
            key = coverage;
            seen_now_.insert(key);
            any = true;
            it = kept_coverage;
        }
    }
    const bool opaque_top = any && fades;
    const Uint8 pr = any ? 255 : r, pg = any ? 255 : g, pb = any ? 255 : bl;
    if (it == shapes_.end()) {
        // Drawn once, it may be moving: only a shape seen in the frame before is kept.
        if (!seen_before_.count(key)) return false;
        shape_vertices_.clear();
        for (const Vertex& v : mesh.vertices) {
            const Uint8 a = channel(v.color.a);
            shape_vertices_.push_back(SDL_Vertex{
                SDL_FPoint{float(int(std::floor(v.x)) - x0), float(int(std::floor(v.y)) - y0)},
                SDL_Color{pr, pg, pb, opaque_top && a ? Uint8(255) : a}, SDL_FPoint{0, 0}});
        }
        // Blended onto nothing, the colour comes out multiplied by the coverage; the coverage
        // is what was wanted, and the colour is known.
        const uint32_t rgb = uint32_t(pr) << 16 | uint32_t(pg) << 8 | pb;
        KeptShape made;
        made.w = w;
        made.h = h;
        if (w * h > LARGE_SHAPE_PIXELS) {
            if (!make_large_shape(made, mesh.indices, rgb)) return false;
        } else {
            SDL_Texture* previous = nullptr;
            SDL_Texture* target = begin_scratch(w, h, previous);
            if (!target) return false;
            render_triangles(nullptr, shape_vertices_.data(), shape_vertices_.size(),
                             mesh.indices.data(), mesh.indices.size());
            // The scratch goes before the picture is made: the two are never held at once.
            const bool read = read_scratch(w, h);
            end_scratch(previous);
            SDL_DestroyTexture(target);
            SDL_Texture* tex = nullptr;
            if (read) {
                for (uint32_t& p : pixels_) p = (p & 0xff000000u) | rgb;
                tex = upload_pixels(w, h);
            }
            if (!tex) {
                release_pixels();
                return false;
            }
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            made.picture = {tex, frame_, size_t(w) * size_t(h) * 4};
            made.core = opaque_core(pixels_, w, h);
            release_pixels();
        }
        shape_bytes_ += made.picture.bytes;
        it = shapes_.emplace(key, std::move(made)).first;
    }
    KeptShape& kept = it->second;
    kept.picture.used = frame_;
    flush();
    SDL_Texture* tex = kept.picture.texture;
    const SDL_Color mod =
        any ? SDL_Color{r, g, bl, opaque_top ? top : Uint8(255)} : SDL_Color{255, 255, 255, 255};
    auto put_part = [&](const SDL_Rect& src, SDL_BlendMode blend) {
        copy(tex, src, SDL_FRect{float(x0 + src.x), float(y0 + src.y), float(src.w), float(src.h)},
             mod, blend);
    };
    const SDL_Rect& c = kept.core;
    if (!tex) {
        // A large shape: its even middle from the tile, a few rows at a time, and the pieces
        // round it blended; each pixel as the shape's whole picture would give it.
        const SDL_Rect core_at{x0 + c.x, y0 + c.y, c.w, c.h};
        if (kept.tile && kept.core_opaque && any) {
            fill(SDL_FRect{float(core_at.x), float(core_at.y), float(c.w), float(c.h)},
                 SDL_Color{r, g, bl, opaque_top ? top : Uint8(255)},
                 opaque_top ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        } else if (kept.tile) {
            const SDL_BlendMode blend = kept.core_opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            for (int dy = 0; dy < c.h; dy += kept.tile_h) {
                const int rows = std::min(kept.tile_h, c.h - dy);
                copy(kept.tile, SDL_Rect{0, 0, c.w, rows},
                     SDL_FRect{float(core_at.x), float(core_at.y + dy), float(c.w), float(rows)},
                     mod, blend);
            }
        }
        for (const Piece& piece : kept.pieces)
            copy(piece.texture, SDL_Rect{0, 0, piece.at.w, piece.at.h},
                 SDL_FRect{float(x0 + piece.at.x), float(y0 + piece.at.y), float(piece.at.w),
                           float(piece.at.h)},
                 mod, SDL_BLENDMODE_BLEND);
        return true;
    }
    if (c.w <= 0 || c.h <= 0) {
        put_part(SDL_Rect{0, 0, kept.w, kept.h}, SDL_BLENDMODE_BLEND);
        return true;
    }
    // The opaque core copied as it is (or filled with the colour, at the opacity of a fade);
    // only the strips round it are blended.
    if (any)
        fill(SDL_FRect{float(x0 + c.x), float(y0 + c.y), float(c.w), float(c.h)},
             SDL_Color{r, g, bl, opaque_top ? top : Uint8(255)},
             opaque_top ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    else
        put_part(c, SDL_BLENDMODE_NONE);
    const SDL_Rect strips[4] = {
        {0, 0, kept.w, c.y},                         // above
        {0, c.y + c.h, kept.w, kept.h - c.y - c.h},  // below
        {0, c.y, c.x, c.h},                          // left
        {c.x + c.w, c.y, kept.w - c.x - c.w, c.h},   // right
    };
    for (const SDL_Rect& src : strips)
        if (src.w > 0 && src.h > 0) put_part(src, SDL_BLENDMODE_BLEND);
    return true;
}

void SdlCanvas::submit(const Mesh& mesh, const Texture* texture, Layering layering) {
    if (texture && !texture->native()) return;
    if (mesh.empty()) return;
    // Blended at no opacity (the first and last frames of a fade), it leaves every pixel as
    // it was: nothing to rasterise.
    if (layering == Layering::Blend &&
        std::all_of(mesh.vertices.begin(), mesh.vertices.end(),
                    [](const Vertex& v) { return channel(v.color.a) == 0; }))
        return;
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

SdlCanvas::Op SdlCanvas::clip_op(const std::optional<Rect>& pixels) {
    Op op;
    op.kind = Op::Kind::Clip;
    if (!pixels) return op;
    int x0 = int(std::floor(pixels->x)), y0 = int(std::floor(pixels->y));
    int x1 = int(std::ceil(pixels->right())), y1 = int(std::ceil(pixels->bottom()));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};  // SDL treats an empty rect as "no clip"
    op.clipped = true;
    op.rect = r;
    return op;
}

void SdlCanvas::apply_clip(const std::optional<Rect>& pixels) {
    flush();
    clip_px_ = pixels;
    const Op op = clip_op(pixels);
    if (!writing_down()) {
        set_clip_now(op);
        return;
    }
    put(op, mix_bytes(op.clipped ? 5 : 6, &op.rect, sizeof op.rect), 0.0);
}

void SdlCanvas::draw_text_block(const TextLayout& layout, double size, Align align, Color color,
                                const Transform2D& to_pixels) {
    if (!font() || layout.lines.empty() || channel(color.a) == 0) return;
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
