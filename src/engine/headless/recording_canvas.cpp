/*
 * Stores drawing calls as data that can be searched afterwards. A call goes to the frame's list,
 * or to a picture's own list while bind_offscreen has that picture selected. The text searches and
 * counts look at the frame's list only. begin_frame empties that list and the mesh, but a
 * picture's calls stay until it is bound fresh or destroyed.
 */
#include "engine/headless/recording_canvas.h"

#include <cmath>

namespace engine {

bool same_color(Color a, Color b) {
    constexpr float step = 1.0f / 255.0f;
    return std::abs(a.r - b.r) <= step && std::abs(a.g - b.g) <= step &&
           std::abs(a.b - b.b) <= step && std::abs(a.a - b.a) <= step;
}

RecordingCanvas::RecordingCanvas() : textures_(nullptr) {
    reset_frame(1280, 720);
}

RecordingCanvas::~RecordingCanvas() = default;

void RecordingCanvas::begin_frame(int pixel_width, int pixel_height) {
    clear();
    reset_frame(pixel_width, pixel_height);
}

void RecordingCanvas::clear() {
    calls_.clear();
    mesh_.clear();
}

void RecordingCanvas::submit(const Mesh& mesh, const Texture* texture, Layering layering) {
    (void)texture, (void)layering;
    // Indices are relative to their own mesh, so they are shifted past the vertices already there:
    // after 4 vertices, 0, 1, 2 become 4, 5, 6.
    const int base = int(mesh_.vertices.size());
    mesh_.vertices.insert(mesh_.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (int i : mesh.indices) mesh_.indices.push_back(base + i);
}

std::shared_ptr<Texture> RecordingCanvas::create_offscreen(int w, int h, const std::string& name,
                                                           bool opaque) {
    (void)opaque;
    if (!offscreen_ || w <= 0 || h <= 0) return nullptr;
    // The picture's calls are forgotten with it (the canvas may be gone by then).
    std::weak_ptr<Pictures> registry = pictures_;
    // The entry is erased before the texture is deleted, so a later texture at the same address
    // cannot inherit old calls.
    std::shared_ptr<Texture> tex(new Texture(name, w, h), [registry](Texture* t) {
        if (auto pictures = registry.lock()) pictures->erase(t);
        delete t;
    });
    (*pictures_)[tex.get()];
    return tex;
}

bool RecordingCanvas::bind_offscreen(const Texture* target, bool fresh) {
    if (!target) {
        into_ = nullptr;
        return true;
    }
    auto it = pictures_->find(target);
    // An unknown target changes nothing: calls keep going where they went before.
    if (it == pictures_->end()) return false;
    if (fresh) it->second.clear();
    // Map entries do not move when others are added, so this pointer stays good while the picture
    // lives. Keep the picture alive until another target is bound.
    into_ = &it->second;
    return true;
}

const std::vector<Canvas::Call>* RecordingCanvas::offscreen_calls(const Texture& picture) const {
    auto it = pictures_->find(&picture);
    return it == pictures_->end() ? nullptr : &it->second;
}

// Gives the first match in drawing order. The pointer leads into calls_, so use it before anything
// more is drawn or the frame is cleared.
const Canvas::Call* RecordingCanvas::find_text(std::string_view exact) const {
    for (const Call& c : calls_)
        if (c.kind == Kind::Text && c.text == exact) return &c;
    return nullptr;
}

const Canvas::Call* RecordingCanvas::find_text_containing(std::string_view piece) const {
    for (const Call& c : calls_)
        if (c.kind == Kind::Text && c.text.find(piece) != std::string::npos) return &c;
    return nullptr;
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (c.kind == Kind::Text) out.push_back(c.text);
    return out;
}

size_t RecordingCanvas::count(Kind kind) const {
    size_t n = 0;
    for (const Call& c : calls_) n += c.kind == kind;
    return n;
}

size_t RecordingCanvas::count(Kind kind, Color color) const {
    size_t n = 0;
    for (const Call& c : calls_) n += c.kind == kind && same_color(c.color, color);
    return n;
}

}  // namespace engine
