#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"
#include "engine/texture.h"

namespace engine {

// Keeps every drawing call of the frame so tests can ask what was drawn. Colours are
// recorded after the tint, geometry in canvas units after the transform.
class RecordingCanvas : public Canvas {
  public:
    RecordingCanvas();
    ~RecordingCanvas() override;

    // Forgets the previous frame's calls.
    void begin_frame(int pixel_width = 1280, int pixel_height = 720) override;
    void end_frame() override {}
    TextureCache& textures() override { return textures_; }

    // Also tessellate every call (counts in each Call, triangles in mesh()).
    void set_keep_meshes(bool keep) { keep_meshes_ = keep; }

    // Offscreen pictures, off unless asked for, so that a test drawing a scene sees every
    // call. With them, what is drawn into a picture is kept with it (offscreen_calls), and
    // the frame records only the picture's Texture call.
    void set_offscreen(bool on) { offscreen_ = on; }
    bool supports_offscreen() const override { return offscreen_; }
    std::shared_ptr<Texture> create_offscreen(int w, int h, const std::string& name,
                                              bool opaque) override;
    // The calls drawn into a picture made here since it was last begun; null for others.
    const std::vector<Call>* offscreen_calls(const Texture& picture) const;
    const Mesh& mesh() const { return mesh_; }

    const std::vector<Call>& calls() const { return calls_; }
    void clear();

    const Call* find_text(std::string_view exact) const;
    const Call* find_text_containing(std::string_view piece) const;
    bool has_text(std::string_view exact) const { return find_text(exact) != nullptr; }
    std::vector<std::string> texts() const;
    size_t count(Kind kind) const;
    // Colours compare to within one step of 255.
    size_t count(Kind kind, Color color) const;

  protected:
    bool wants_calls() const override { return true; }
    void record(Call&& call) override { (into_ ? *into_ : calls_).push_back(std::move(call)); }
    bool wants_meshes() const override { return keep_meshes_; }
    void submit(const Mesh& mesh, const Texture* texture, Layering layering) override;
    void apply_clip(const std::optional<Rect>& pixels) override { (void)pixels; }
    bool bind_offscreen(const Texture* target, bool fresh) override;

  private:
    TextureCache textures_;
    std::vector<Call> calls_;
    bool keep_meshes_ = false;
    Mesh mesh_;
    bool offscreen_ = false;
    // Each picture made here, with what was drawn into it; `into_` is the one drawn now.
    using Pictures = std::map<const Texture*, std::vector<Call>>;
    std::shared_ptr<Pictures> pictures_ = std::make_shared<Pictures>();
    std::vector<Call>* into_ = nullptr;
};

bool same_color(Color a, Color b);

}  // namespace engine
