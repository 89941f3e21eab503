#pragma once
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// Where native textures go when their owners let them go. A canvas that sends its drawing
// to the renderer at the end of the frame holds them until then, so that a picture dropped
// after it was drawn is still there when the frame is rasterised.
class TextureRetirer {
  public:
    TextureRetirer() = default;
    TextureRetirer(const TextureRetirer&) = delete;
    TextureRetirer& operator=(const TextureRetirer&) = delete;
    ~TextureRetirer() { release(); }
    // Destroyed now, or when released if held.
    void retire(SDL_Texture* texture);
    void hold() { holding_ = true; }
    void release();

  private:
    bool holding_ = false;
    std::vector<SDL_Texture*> dead_;
};

// An image ready to draw. Without a renderer (headless) it only knows its size.
class Texture {
  public:
    Texture(std::string path, int width, int height, SDL_Texture* native = nullptr);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {double(width_), double(height_)}; }
    const std::string& path() const { return path_; }
    SDL_Texture* native() const { return native_; }
    // `retirer` lives as long as the renderer that made it and destroys the native texture;
    // once it has expired the native texture went with the renderer and is not destroyed a
    // second time.
    void guard(std::weak_ptr<TextureRetirer> retirer) {
        renderer_ = std::move(retirer);
        guarded_ = true;
    }

  private:
    std::string path_;
    int width_;
    int height_;
    SDL_Texture* native_;
    std::weak_ptr<TextureRetirer> renderer_;
    bool guarded_ = false;
};

// Textures by path, each file read once. PNG and SVG through SDL_image.
class TextureCache {
  public:
    // An image made in memory: `argb` holds width x height pixels, 0xAARRGGBB, row by row.
    // Null when it cannot be made; headless it only knows its size.
    std::shared_ptr<const Texture> from_pixels(const std::string& name, int width, int height,
                                               const uint32_t* argb);
    // Null renderer: headless, the image is read only for its size.
    explicit TextureCache(SDL_Renderer* renderer = nullptr);
    ~TextureCache();

    // The textures made from now on are destroyed through `retirer` (see Texture::guard).
    void set_retirer(std::weak_ptr<TextureRetirer> retirer) { retirer_ = std::move(retirer); }
    // A relative path that does not exist as given is looked for under these folders.
    void set_search_dirs(std::vector<std::string> dirs) { dirs_ = std::move(dirs); }

    // Null when the file is missing or unreadable.
    std::shared_ptr<const Texture> load(const std::string& path);
    // Starts reading these images (not SVG) side by side in the background; load() then
    // waits only for the one it asks for. Pictures a frame needs together are ready sooner.
    void prefetch(const std::vector<std::string>& paths);
    // An SVG rasterised at width x height pixels (0 for one side keeps the aspect).
    std::shared_ptr<const Texture> load_svg(const std::string& path, int width, int height);

    // One cell of a sheet cut into columns x rows equal cells (numbered left to right, top
    // to bottom), as a texture of its own: the sheet is decoded, the cells asked for are cut
    // from it and the rest of it is let go. A cell lives while somebody holds it; asked for
    // again afterwards it is cut again. Null when the sheet is missing or unreadable (it is
    // not read a second time), or, unless `wait`, while it is still being cut or was never
    // asked to be (see prefetch_cells).
    std::shared_ptr<const Texture> cell(const std::string& path, int columns, int rows, int index,
                                        bool wait = true);
    // Starts cutting these cells in the background, one sheet at a time (a decoded sheet is
    // large: two are not held at once). A cell cut this way and not asked for within a while
    // is let go.
    void prefetch_cells(const std::string& path, int columns, int rows,
                        const std::vector<int>& indices);
    // The size of a sheet's cells, from its header (a PNG's) or once it has been read; zero
    // when neither tells.
    Vec2 cell_size(const std::string& path, int columns, int rows);
    // Whether a sheet was found missing or unreadable.
    bool missing(const std::string& path) const { return missing_.count(path) > 0; }
    // Cells alive (held by somebody, or cut ahead and not yet asked for).
    size_t live_cells() const;

    size_t size() const { return textures_.size(); }
    int file_reads() const { return file_reads_; }
    void clear() { textures_.clear(); }
    bool headless() const { return renderer_ == nullptr; }

    // Which cell of which sheet.
    struct CellKey {
        std::string path;
        int columns = 1, rows = 1, index = 0;
        auto operator<=>(const CellKey&) const = default;
    };

    // Cells cut from one reading of a sheet, as pixels; `read` false when it could not be read.
    struct Cut {
        bool read = false;
        int width = 0, height = 0;  // the sheet's
        std::vector<std::pair<int, SDL_Surface*>> cells;
    };

  private:
    struct CutJob {
        CellKey grid;  // index unused
        std::vector<int> indices;
        std::future<Cut> cut;
    };
    // A sheet to be cut in the background, and the reader that takes them in turn.
    struct CutOrder {
        std::string file;
        int columns = 1, rows = 1;
        std::vector<int> indices;
        std::promise<Cut> done;
    };
    struct CutOrders {
        std::mutex lock;
        std::deque<CutOrder> waiting;
        bool working = false;
        std::future<void> reader;
    };
    std::shared_ptr<CutOrders> orders_ = std::make_shared<CutOrders>();
    // The finished job's cells made textures, the one asked for (if any) returned.
    std::shared_ptr<const Texture> finish(CutJob& job, const CellKey* asked);
    void forget_unclaimed();
    std::shared_ptr<const Texture> cell_texture(const CellKey& key, SDL_Surface* surface);
    std::string resolve(const std::string& path) const;
    std::shared_ptr<const Texture> make(const std::string& key, const std::string& file, int width,
                                        int height);
    std::shared_ptr<const Texture> upload(const std::string& key, SDL_Surface* surface);

    SDL_Renderer* renderer_;
    std::weak_ptr<TextureRetirer> retirer_;
    // Images being read in the background, by path: the decoded pixels, or null.
    std::map<std::string, std::future<SDL_Surface*>> pending_;
    std::vector<std::string> dirs_;
    std::map<std::string, std::shared_ptr<const Texture>> textures_;
    int file_reads_ = 0;
    // Cells being cut, the cells alive, and those cut ahead that nobody has asked for yet
    // (with the time they were cut, in ms).
    std::vector<CutJob> cutting_;
    std::map<CellKey, std::weak_ptr<const Texture>> cells_;
    std::map<CellKey, std::pair<std::shared_ptr<const Texture>, uint64_t>> unclaimed_;
    std::set<std::string> missing_;
    std::map<std::string, std::pair<int, int>> sheet_sizes_;
};

// A texture cut into equal cells, numbered left to right, top to bottom.
struct SpriteSheet {
    std::shared_ptr<const Texture> texture;
    int columns = 1;
    int rows = 1;

    int count() const { return columns * rows; }
    Vec2 cell_size() const;
    // Source rect of cell i (wrapped into range).
    Rect cell(int i) const;
};

}  // namespace engine
