#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace engine {

namespace {

bool is_svg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return ext == ".svg";
}

}  // namespace

Texture::Texture(std::string path, int width, int height, SDL_Texture* native)
    : path_(std::move(path)), width_(width), height_(height), native_(native) {}

Texture::~Texture() {
    if (!native_) return;
    if (auto retirer = renderer_.lock())
        retirer->retire(native_);
    else if (!guarded_)
        SDL_DestroyTexture(native_);
}

void TextureRetirer::retire(SDL_Texture* texture) {
    if (!texture) return;
    if (holding_)
        dead_.push_back(texture);
    else
        SDL_DestroyTexture(texture);
}

void TextureRetirer::release() {
    holding_ = false;
    for (SDL_Texture* t : dead_) SDL_DestroyTexture(t);
    dead_.clear();
}

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}

TextureCache::~TextureCache() {
    // Readers still at work are waited for, and what they read is let go.
    for (auto& [path, surface] : pending_)
        if (SDL_Surface* s = surface.get()) SDL_FreeSurface(s);
}

std::string TextureCache::resolve(const std::string& path) const {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || std::filesystem::path(path).is_absolute()) return path;
    for (const std::string& dir : dirs_) {
        std::filesystem::path p = std::filesystem::path(dir) / path;
        if (std::filesystem::exists(p, ec)) return p.string();
    }
    return path;
}

namespace {

// An image file read into pixels in the window's own layout (blits between equal layouts
// take SDL's fast paths); null when it cannot be read.
SDL_Surface* decode(const std::string& file, int width, int height) {
    SDL_Surface* surface = nullptr;
    if (is_svg(file) && (width > 0 || height > 0)) {
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        if (rw) {
            surface = IMG_LoadSizedSVG_RW(rw, width, height);
            SDL_RWclose(rw);
        }
    } else if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        // SDL's reader: a relative path is found among an APK's assets too.
        surface = IMG_Load_RW(rw, 1);
    }
    if (!surface) return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* same = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(surface);
            surface = same;
        }
    }
    return surface;
}

}  // namespace

std::shared_ptr<const Texture> TextureCache::make(const std::string& key, const std::string& file,
                                                  int width, int height) {
    ++file_reads_;
    return upload(key, decode(file, width, height));
}

std::shared_ptr<const Texture> TextureCache::upload(const std::string& key, SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* native = nullptr;
    if (renderer_) {
        native = SDL_CreateTextureFromSurface(renderer_, surface);
        if (native) {
            SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
            // Sprites are scaled and rotated: smooth sampling keeps them soft, not jagged.
            SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);
        }
    }
    auto tex = std::make_shared<Texture>(key, surface->w, surface->h, native);
    if (native && !retirer_.expired()) tex->guard(retirer_);
    SDL_FreeSurface(surface);
    if (renderer_ && !native) return nullptr;
    textures_[key] = tex;
    return tex;
}

void TextureCache::prefetch(const std::vector<std::string>& paths) {
    // The image library starts once, here, rather than racing in every reader.
    IMG_Init(IMG_INIT_PNG);
    for (const std::string& path : paths) {
        if (textures_.count(path) || pending_.count(path) || is_svg(path)) continue;
        pending_[path] = std::async(std::launch::async, [file = resolve(path)] {
            SDL_Surface* surface = decode(file, 0, 0);
            // Not one of SDL's threads: what SDL kept for it (its error text) is let go here.
            SDL_TLSCleanup();
            return surface;
        });
    }
}

std::shared_ptr<const Texture> TextureCache::load(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    if (auto it = pending_.find(path); it != pending_.end()) {
        SDL_Surface* surface = it->second.get();
        pending_.erase(it);
        ++file_reads_;
        return upload(path, surface);
    }
    return make(path, resolve(path), 0, 0);
}

std::shared_ptr<const Texture> TextureCache::load_svg(const std::string& path, int width,
                                                      int height) {
    std::string key = path + "@" + std::to_string(width) + "x" + std::to_string(height);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    return make(key, resolve(path), width, height);
}

std::shared_ptr<const Texture> TextureCache::from_pixels(const std::string& name, int width,
                                                         int height, const uint32_t* argb) {
    if (width <= 0 || height <= 0 || !argb) return nullptr;
    if (!renderer_) return std::make_shared<const Texture>(name, width, height);
    SDL_Texture* native = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, width, height);
    if (!native) return nullptr;
    if (SDL_UpdateTexture(native, nullptr, argb, width * 4) != 0) {
        SDL_DestroyTexture(native);
        return nullptr;
    }
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);
    auto tex = std::make_shared<Texture>(name, width, height, native);
    if (!retirer_.expired()) tex->guard(retirer_);
    return tex;
}

Vec2 SpriteSheet::cell_size() const {
    if (!texture || columns < 1 || rows < 1) return {};
    return {double(texture->width()) / columns, double(texture->height()) / rows};
}

Rect SpriteSheet::cell(int i) const {
    int n = count();
    if (n < 1) return {};
    i = ((i % n) + n) % n;
    Vec2 s = cell_size();
    return {s.x * (i % columns), s.y * (i / columns), s.x, s.y};
}

}  // namespace engine
