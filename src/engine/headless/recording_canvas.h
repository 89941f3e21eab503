#pragma once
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
    void record(Call&& call) override { calls_.push_back(std::move(call)); }
    bool wants_meshes() const override { return keep_meshes_; }
    void submit(const Mesh& mesh, const Texture* texture) override;
    void apply_clip(const std::optional<Rect>& pixels) override { (void)pixels; }

  private:
    TextureCache textures_;
    std::vector<Call> calls_;
    bool keep_meshes_ = false;
    Mesh mesh_;
};

bool same_color(Color a, Color b);

}  // namespace engine
