/*
 * Turns image files and in-memory pixels into SDL textures, and settles when those textures are
 * destroyed. Decoding and cutting yield plain surfaces and may run on background threads; textures
 * are created on the thread that calls the cache. Whole pictures go from decode() through upload()
 * into a map that owns them. Sheet cells go from prefetch_cells() through a queue to one reader
 * thread, come back as futures and become textures in finish(), after which the main cell map
 * holds them only weakly. The order queue is shared with the reader under its mutex; the maps have
 * no lock, so the cache must be used from one thread.
 */
#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {

// Looks only at the last four characters, in any case: "a.SVG" counts as SVG. The contents are not
// examined.
bool is_svg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char of a non-ASCII path can be.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return ext == ".svg";
}

}  // namespace

Texture::Texture(std::string path, int width, int height, SDL_Texture* native)
    : path_(std::move(path)), width_(width), height_(height), native_(native) {}

// Three outcomes: a live retirer takes the texture, an unguarded texture is destroyed here, and a
// guarded one whose retirer has expired is left alone. The weak pointer is empty in both of the
// last two cases, so guarded_ is what tells them apart.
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

// Also ends the holding, so hold() has to be called again before the next batch; until then
// retire() destroys at once.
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
    // Shutdown order matters: empty the queue, wait for the reader, then collect the results.
    // After that each job in cutting_ has a value and get() cannot block.
    std::future<void> reader;
    {
        // Sheets not started on are not read.
        std::lock_guard<std::mutex> lock(orders_->lock);
        // An unread order is answered with an empty Cut. Dropping its promise unanswered would
        // make the get() on the matching job below throw.
        for (CutOrder& order : orders_->waiting) order.done.set_value(Cut{});
        orders_->waiting.clear();
        // The future is taken under the lock but waited for outside it: the reader needs the same
        // lock to see that the queue is empty and stop.
        reader = std::move(orders_->reader);
    }
    if (reader.valid()) reader.wait();
    for (CutJob& job : cutting_)
        for (auto& [index, surface] : job.cut.get().cells) SDL_FreeSurface(surface);
}

// The path as given wins, then the first search folder that has it. When nothing matches, the path
// comes back unchanged, so SDL's reader still gets a try at places the filesystem calls do not
// see. The error_code overloads keep a failed lookup from throwing.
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
    // Only an SVG with a requested side is rasterised to size; one asked for as 0 x 0 takes the
    // general reader below and gets its own size.
    if (is_svg(file) && (width > 0 || height > 0)) {
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        if (rw) {
            surface = IMG_LoadSizedSVG_RW(rw, width, height);
            // The sized SVG loader leaves the stream open, unlike IMG_Load_RW below, whose
            // argument 1 makes it close the stream itself.
            SDL_RWclose(rw);
        }
    } else if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        // SDL's reader: a relative path is found among an APK's assets too.
        surface = IMG_Load_RW(rw, 1);
    }
    if (!surface) return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // If the conversion fails, the surface is kept in its original layout rather than given
        // up.
        if (SDL_Surface* same = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(surface);
            surface = same;
        }
    }
    return surface;
}

// A sheet is decoded whole: one at a time, so that two are never held at once.
std::mutex& sheet_lock() {
    // One lock for the whole process, so it also holds between several caches and between the
    // background reader and a cell() call that cuts on the spot.
    static std::mutex lock;
    return lock;
}

// Cell i's pixels in a w x h sheet of columns x rows cells.
SDL_Rect cell_rect(int w, int h, int columns, int rows, int i) {
    // Edges are rounded, not widths, so neighbouring cells meet without gap or overlap and the
    // last one ends at the sheet's edge. A width of 100 in 3 columns has edges 0, 33, 67, 100,
    // giving cells 33, 34 and 33 wide.
    const int c = i % columns, r = i / columns;
    auto edge = [](int size, int k, int n) { return int(std::lround(double(size) * k / n)); };
    const int x0 = edge(w, c, columns), y0 = edge(h, r, rows);
    return {x0, y0, edge(w, c + 1, columns) - x0, edge(h, r + 1, rows) - y0};
}

// The cells `indices` of a sheet, each in pixels of its own in the window's layout, the
// same values a whole sheet read by decode() holds there.
TextureCache::Cut cut_sheet(const std::string& file, int columns, int rows,
                            const std::vector<int>& indices) {
    // Held until the function returns, so the decoded sheet is already freed when another thread
    // may start on its own.
    std::lock_guard<std::mutex> lock(sheet_lock());
    TextureCache::Cut out;
    SDL_Surface* sheet = nullptr;
    if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) sheet = IMG_Load_RW(rw, 1);
    if (!sheet) return out;
    // A palette or a colour key is turned into alpha by the whole sheet's conversion;
    // plain pixels are only reordered, which cutting does as well.
    if (sheet->format->palette || SDL_HasColorKey(sheet)) {
        SDL_Surface* same = SDL_ConvertSurfaceFormat(sheet, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(sheet);
        sheet = same;
        if (!sheet) return out;
    }
    // A sheet with less than one pixel per column or row leaves `read` false, and finish() then
    // treats it like an unreadable file.
    if (sheet->w >= columns && sheet->h >= rows) {
        out.read = true;
        out.width = sheet->w;
        out.height = sheet->h;
        // Without this the blit would blend a sheet with alpha onto the empty cell; the pixels
        // must be copied, alpha included.
        SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
        for (int i : indices) {
            SDL_Rect r = cell_rect(sheet->w, sheet->h, columns, rows, i);
            SDL_Surface* cell =
                SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (cell && SDL_BlitSurface(sheet, &r, cell, nullptr) != 0) {
                SDL_FreeSurface(cell);
                cell = nullptr;
            }
            // A cell that could not be made is still listed, with a null surface; cell_texture()
            // turns that into no texture and finish() skips it.
            out.cells.emplace_back(i, cell);
        }
    }
    SDL_FreeSurface(sheet);
    return out;
}

// Milliseconds on the steady clock, so changing the system time neither ages nor revives a waiting
// cell. Only differences between two values mean anything.
uint64_t now_ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// A cell cut ahead and not asked for within this long is let go.
constexpr uint64_t UNCLAIMED_MS = 10000;

}  // namespace

std::shared_ptr<const Texture> TextureCache::make(const std::string& key, const std::string& file,
                                                  int width, int height) {
    // Counts attempts, so a file that fails to decode is counted too.
    ++file_reads_;
    return upload(key, decode(file, width, height));
}

// Takes ownership of the surface and frees it on every path. Headless, a texture with only a size
// is stored; with a renderer, a failed creation returns null and stores nothing, so a later
// request tries again.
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
        // The path is resolved before the thread starts, so the worker never touches dirs_. Its
        // future stays in pending_ until load() or the destructor collects the surface.
        pending_[path] = std::async(std::launch::async, [file = resolve(path)] {
            SDL_Surface* surface = decode(file, 0, 0);
            // Not one of SDL's threads: what SDL kept for it (its error text) is let go here.
            SDL_TLSCleanup();
            return surface;
        });
    }
}

// Looks in the finished textures, then among the background reads, where get() blocks until that
// one image is decoded, and last reads the file here. The pending entry goes even when decoding
// failed, so the next call reads the file afresh.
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
    // The size is part of the key, so each size of one SVG is a texture of its own: "a.svg" at 32
    // x 0 is kept as "a.svg@32x0".
    std::string key = path + "@" + std::to_string(width) + "x" + std::to_string(height);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    return make(key, resolve(path), width, height);
}

// The result is not entered in textures_: the name is only a label, each call makes a new texture,
// and the caller's pointer keeps it alive.
std::shared_ptr<const Texture> TextureCache::from_pixels(const std::string& name, int width,
                                                         int height, const uint32_t* argb) {
    if (width <= 0 || height <= 0 || !argb) return nullptr;
    if (!renderer_) return std::make_shared<const Texture>(name, width, height);
    SDL_Texture* native = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, width, height);
    if (!native) return nullptr;
    // The pitch is in bytes, four per pixel: a row of 100 pixels takes 400, with no padding
    // between rows.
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

// Takes ownership of the surface like upload(), but does not store the texture; finish() decides
// who holds it.
std::shared_ptr<const Texture> TextureCache::cell_texture(const CellKey& key,
                                                          SDL_Surface* surface) {
    if (!surface) return nullptr;
    const std::string name = key.path + "#" + std::to_string(key.index);
    std::shared_ptr<Texture> tex;
    if (!renderer_) {
        tex = std::make_shared<Texture>(name, surface->w, surface->h);
    } else if (SDL_Texture* native = SDL_CreateTextureFromSurface(renderer_, surface)) {
        SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);
        tex = std::make_shared<Texture>(name, surface->w, surface->h, native);
        if (!retirer_.expired()) tex->guard(retirer_);
    }
    SDL_FreeSurface(surface);
    return tex;
}

// Blocks until the job's cut is ready, then makes a texture of each cell. The sheet's true size
// replaces whatever cell_size() had recorded; a failed read puts the path in missing_, which stops
// further attempts.
std::shared_ptr<const Texture> TextureCache::finish(CutJob& job, const CellKey* asked) {
    Cut cut = job.cut.get();
    ++file_reads_;
    if (cut.read)
        sheet_sizes_[job.grid.path] = {cut.width, cut.height};
    else
        missing_.insert(job.grid.path);
    std::shared_ptr<const Texture> found;
    for (auto& [index, surface] : cut.cells) {
        CellKey key = job.grid;
        key.index = index;
        auto tex = cell_texture(key, surface);
        if (!tex) continue;
        // Only a weak reference. The cell asked for is kept alive by the returned pointer, the
        // others by unclaimed_; without that second hold they would be destroyed at the end of
        // this loop step.
        cells_[key] = tex;
        if (asked && key == *asked)
            found = tex;
        else
            unclaimed_[key] = {tex, now_ms()};
    }
    return found;
}

// Runs only after cell() has finished a job, so an unclaimed cell can stay past the limit until
// then.
void TextureCache::forget_unclaimed() {
    const uint64_t now = now_ms();
    for (auto it = unclaimed_.begin(); it != unclaimed_.end();) {
        if (now - it->second.second > UNCLAIMED_MS)
            it = unclaimed_.erase(it);
        else
            ++it;
    }
    // Comes after the loop because dropping an unclaimed cell may release its last owner, which is
    // what makes its entry here expire.
    std::erase_if(cells_, [](const auto& entry) { return entry.second.expired(); });
}

// Gives the size of cell 0; rounding can make other cells a pixel larger or smaller. A header that
// tells nothing is recorded as 0 x 0, so the file is not opened again here, and the result stays
// zero until finish() records the real size.
Vec2 TextureCache::cell_size(const std::string& path, int columns, int rows) {
    if (columns < 1 || rows < 1) return {};
    auto it = sheet_sizes_.find(path);
    if (it == sheet_sizes_.end()) {
        // A PNG's size is in its first chunk, after the eight bytes of its signature.
        std::pair<int, int> size{0, 0};
        if (SDL_RWops* rw = SDL_RWFromFile(resolve(path).c_str(), "rb")) {
            unsigned char head[24] = {};
            if (SDL_RWread(rw, head, 1, sizeof head) == sizeof head &&
                std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
                std::memcmp(head + 12, "IHDR", 4) == 0) {
                // PNG stores numbers with the high byte first: bytes 0, 0, 2, 0 give 2 x 256 =
                // 512. Width is at offset 16 and height at 20, right after the chunk's length and
                // its "IHDR" tag.
                auto be = [&](int at) {
                    return int(uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
                               uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]));
                };
                size = {be(16), be(20)};
            }
            SDL_RWclose(rw);
        }
        it = sheet_sizes_.emplace(path, size).first;
    }
    if (it->second.first < columns || it->second.second < rows) return {};
    const SDL_Rect r = cell_rect(it->second.first, it->second.second, columns, rows, 0);
    return {double(r.w), double(r.h)};
}

// Expired entries stay in the map until forget_unclaimed() runs, so the map's size alone would
// count too many.
size_t TextureCache::live_cells() const {
    return size_t(std::count_if(cells_.begin(), cells_.end(),
                                [](const auto& entry) { return !entry.second.expired(); }));
}

// Tries a living cell, then a job already cutting it, and only then, if `wait` is set, cuts it on
// this thread.
std::shared_ptr<const Texture> TextureCache::cell(const std::string& path, int columns, int rows,
                                                  int index, bool wait) {
    if (columns < 1 || rows < 1) return nullptr;
    const int n = columns * rows;
    // Wraps the index both ways: with 12 cells, 13 becomes 1 and -1 becomes 11.
    CellKey key{path, columns, rows, ((index % n) + n) % n};
    if (auto it = cells_.find(key); it != cells_.end()) {
        if (auto tex = it->second.lock()) {
            // Claimed: the cache gives up its own hold. `tex` was locked first, so the texture
            // survives even if that hold was the last.
            unclaimed_.erase(key);
            return tex;
        }
    }
    if (missing_.count(path)) return nullptr;
    for (auto it = cutting_.begin(); it != cutting_.end(); ++it) {
        CellKey grid = key;
        // Jobs store their grid with index 0, so the key must have the same before the two are
        // compared.
        grid.index = 0;
        if (it->grid != grid ||
            std::find(it->indices.begin(), it->indices.end(), key.index) == it->indices.end())
            continue;
        if (!wait && it->cut.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return nullptr;
        // The job is moved out before its slot is erased, and the loop returns without using the
        // iterator again.
        CutJob job = std::move(*it);
        cutting_.erase(it);
        auto tex = finish(job, &key);
        forget_unclaimed();
        return tex;
    }
    if (!wait) return nullptr;
    CutJob job{key, {key.index}, {}};
    job.grid.index = 0;
    // An already fulfilled promise lets finish() handle this cut exactly like one from the reader.
    std::promise<Cut> now;
    now.set_value(cut_sheet(resolve(path), columns, rows, job.indices));
    job.cut = now.get_future();
    auto tex = finish(job, &key);
    forget_unclaimed();
    return tex;
}

void TextureCache::prefetch_cells(const std::string& path, int columns, int rows,
                                  const std::vector<int>& indices) {
    if (columns < 1 || rows < 1 || missing_.count(path)) return;
    const int n = columns * rows;
    CutJob job{{path, columns, rows, 0}, {}, {}};
    for (int index : indices) {
        CellKey key = job.grid;
        key.index = ((index % n) + n) % n;
        if (auto it = cells_.find(key); it != cells_.end() && !it->second.expired()) continue;
        // Cells alive, already in a job or repeated in `indices` are left out; if none remain, no
        // sheet is read.
        const bool queued = std::any_of(cutting_.begin(), cutting_.end(), [&](const CutJob& j) {
            return j.grid == job.grid &&
                   std::find(j.indices.begin(), j.indices.end(), key.index) != j.indices.end();
        });
        if (!queued &&
            std::find(job.indices.begin(), job.indices.end(), key.index) == job.indices.end())
            job.indices.push_back(key.index);
    }
    if (job.indices.empty()) return;
    IMG_Init(IMG_INIT_PNG);
    CutOrder order{resolve(path), columns, rows, job.indices, {}};
    // The future is taken before the order moves into the queue; the promise travels with the
    // order and still feeds it.
    job.cut = order.done.get_future();
    cutting_.push_back(std::move(job));
    std::lock_guard<std::mutex> lock(orders_->lock);
    orders_->waiting.push_back(std::move(order));
    if (orders_->working) return;
    // Set under the lock, so at most one reader takes orders. Assigning `reader` below may wait
    // for the previous thread to end, but that one has cleared the flag and needs the lock no
    // more.
    orders_->working = true;
    // One reader takes the sheets in turn, in the order they were asked for: the first
    // frame's come first, and one reader's memory serves every sheet.
    orders_->reader = std::async(std::launch::async, [orders = orders_] {
        for (;;) {
            CutOrder next;
            {
                std::lock_guard<std::mutex> hold(orders->lock);
                if (orders->waiting.empty()) {
                    // Cleared under the same lock that saw the queue empty. Otherwise an order
                    // added in between would find a reader "working" that is about to stop, and
                    // would never be cut.
                    orders->working = false;
                    break;
                }
                next = std::move(orders->waiting.front());
                orders->waiting.pop_front();
            }
            // Done outside the lock, so prefetch_cells() can queue more sheets during a long
            // decode.
            next.done.set_value(cut_sheet(next.file, next.columns, next.rows, next.indices));
        }
        // Not one of SDL's threads: what SDL kept for it (its error text) is let go here.
        SDL_TLSCleanup();
    });
}

// An exact fraction, not rounded as the cut cells are: a 100 pixel wide sheet in 3 columns gives
// 33.33.
Vec2 SpriteSheet::cell_size() const {
    if (!texture || columns < 1 || rows < 1) return {};
    return {double(texture->width()) / columns, double(texture->height()) / rows};
}

// On a 400 x 300 sheet of 4 x 3 cells, i = 5 is column 1, row 1, so the rect starts at (100, 100);
// i = -1 wraps to 11, the last cell. Without a texture the rect is empty.
Rect SpriteSheet::cell(int i) const {
    int n = count();
    if (n < 1) return {};
    i = ((i % n) + n) % n;
    Vec2 s = cell_size();
    return {s.x * (i % columns), s.y * (i / columns), s.x, s.y};
}

}  // namespace engine
