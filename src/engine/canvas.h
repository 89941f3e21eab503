#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "engine/input.h"

namespace engine {

class Font;
class Texture;
class TextureCache;

// 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform2D {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static Transform2D translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Transform2D scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Transform2D rotation(double radians);

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 apply_vector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // (this * o).apply(p) == this->apply(o.apply(p))
    Transform2D operator*(const Transform2D& o) const;
    Transform2D inverse() const;
    // How much lengths grow on average (square root of the area factor).
    double scale_factor() const;
    bool axis_aligned() const { return b == 0.0 && c == 0.0; }
};

// Triangles ready for the GPU: positions in window pixels.
struct Vertex {
    float x = 0, y = 0;
    Color color;
    float u = 0, v = 0;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    void clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }
};

// Shared tessellation. Points are in pixels, so the alpha fringe is `fringe` real pixels
// wide (half inside the true edge, half outside); 0 gives hard edges.
void tessellate_convex(Mesh& out, std::span<const Vec2> points, Color color, double fringe = 1.0);
// A stroke of `width` pixels along the points; closed joins the last point to the first.
void tessellate_polyline(Mesh& out, std::span<const Vec2> points, Color color, double width,
                         bool closed, double fringe = 1.0);
// Segments a circle of `radius_px` pixels needs to look round (at least 12).
int circle_segments(double radius_px);

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
    double size = 24.0;
    Color color;
    Align align = Align::Left;
    double wrap_width = 0.0;      // 0: break only at "\n"
    VAlign valign = VAlign::Top;  // which edge of the text block sits at pos.y
};

// A rounded box's look; radius 0 gives a plain rectangle.
struct BoxStyle {
    Color fill;
    double radius = 0.0;
    Color border = Color(0, 0, 0, 0);
    double border_width = 0.0;
};

struct TextureStyle {
    Color tint;
    float opacity = 1.0f;
    // Its pixels replace what lies under them instead of blending: for pictures with no
    // transparency, such as the cached ground, which a plain copy draws fastest.
    bool opaque = false;
    bool flip_h = false;
    bool flip_v = false;
    double rotation = 0.0;    // radians, clockwise on screen (y grows downward)
    Vec2 pivot = {0.5, 0.5};  // rotation centre as a fraction of the destination rect
};

// Text split into lines, in canvas units at the requested size.
struct TextLayout {
    std::vector<std::string> lines;
    std::vector<double> widths;
    double line_height = 0.0;
    Vec2 size;  // widest line x number of lines
};

// Immediate drawing in canvas units (1280 x 720, and beyond it on the sides of a screen
// wider than 16:9) or, under a transform, world units.
// Everything is tessellated here and handed to the backend as triangles; the recording
// backend also keeps a description of each call.
class Canvas {
  public:
    Canvas();
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Resets the transform, tint and clip stacks and fits the canvas into the window.
    virtual void begin_frame(int pixel_width, int pixel_height) = 0;
    virtual void end_frame() = 0;
    // Whether the frame just ended differs from the one on screen; a canvas that cannot tell
    // says it does.
    virtual bool frame_changed() const { return true; }
    // The next frame is drawn in full (the window lost its pixels, or a screenshot is due).
    virtual void redraw_all() {}
    const Letterbox& letterbox() const { return letterbox_; }
    // What the window shows, in canvas units (the letterbox's screen), whatever the transform.
    const Rect& screen() const { return letterbox_.screen; }
    // The same in the current units: what a full-screen backdrop fills.
    Rect screen_local() const;
    // Maps the current units into window pixels (or an offscreen picture's pixels).
    Transform2D pixel_transform() const { return base_ * transform_; }
    // The clip in force, in the same pixels; none means the whole target.
    const std::optional<Rect>& clip_pixels() const { return clip_; }
    // Moves the current transform by less than half a pixel so that it maps whole units onto
    // whole pixels: pictures cached at the same pixel scale then line up exactly with what is
    // drawn directly, and a still scene does not shimmer.
    void snap_to_pixels();

    // Offscreen pictures: drawn once, then drawn every frame like any texture. A canvas
    // without them (see supports_offscreen) makes none, and its callers draw directly.
    virtual bool supports_offscreen() const { return false; }
    // A transparent picture of w x h pixels, or null. An `opaque` one has no transparency
    // (what is not drawn on is black) and is made like the window's own pixels, so that
    // drawing into it blends to the very same values as drawing into the window.
    virtual std::shared_ptr<Texture> create_offscreen(int w, int h, const std::string& name,
                                                      bool opaque);
    // Until end_offscreen, drawing lands in `target`: `to_pixels` maps the caller's units into
    // its pixels, the tint is white and the clip is the whole picture. False (and nothing
    // redirected) when the target cannot be drawn into. They nest.
    bool begin_offscreen(const Texture& target, const Transform2D& to_pixels);
    void end_offscreen();
    bool in_offscreen() const { return !offscreens_.empty(); }
    // Width in pixels of the anti-aliasing ramp on every edge.
    void set_fringe(double pixels) { fringe_ = pixels < 0 ? 0 : pixels; }
    double fringe() const { return fringe_; }

    // Transform stack. translate/scale/rotate act on the current transform (as in
    // "from now on, draw in this moved frame").
    void push();
    void pop();
    void translate(Vec2 t);
    void scale(double s) { scale(Vec2{s, s}); }
    void scale(Vec2 s);
    void rotate(double radians);
    void set_transform(const Transform2D& t) { transform_ = t; }
    const Transform2D& transform() const { return transform_; }

    // Tint stack: every colour drawn is multiplied by the product of the pushed tints.
    void push_tint(Color c);
    void pop_tint();
    Color tint() const { return tint_; }

    // Clip stack: the rect (under the current transform, as its bounding box) intersected
    // with the clip already in force.
    void push_clip(const Rect& r);
    void pop_clip();

    void rect(const Rect& r, Color fill);
    void rounded_box(const Rect& r, const BoxStyle& style);
    void rounded_box(const Rect& r, double radius, Color fill, Color border = Color(0, 0, 0, 0),
                     double border_width = 0.0) {
        rounded_box(r, BoxStyle{fill, radius, border, border_width});
    }
    void circle(Vec2 center, double radius, Color fill);
    void ring(Vec2 center, double inner_radius, double outer_radius, Color color);
    // From `start` to `end` radians (clockwise on screen), centred on `radius`.
    void arc(Vec2 center, double radius, double start, double end, double width, Color color);
    void line(Vec2 a, Vec2 b, double width, Color color);
    void polyline(std::span<const Vec2> points, double width, Color color, bool closed = false);
    void polygon(std::span<const Vec2> convex_points, Color fill);
    void ellipse(Vec2 center, Vec2 radii, Color fill);

    // pos is the anchor: x per align (left edge / centre / right edge of each line),
    // y per valign (top / middle / bottom of the block).
    void text(Vec2 pos, std::string_view s, const TextStyle& style);
    Vec2 measure_text(std::string_view s, double size, double wrap_width = 0.0) const;
    TextLayout layout_text(std::string_view s, double size, double wrap_width = 0.0) const;

    // A region of a texture; an empty src means the whole texture.
    void texture(const Texture& tex, const Rect& src, const Rect& dst,
                 const TextureStyle& style = {});
    // Centred on `center`, the source region scaled by `scale`.
    void texture(const Texture& tex, const Rect& src, Vec2 center, double scale,
                 const TextureStyle& style = {});

    // The game font; without one, text is measured by a fixed advance and not drawn
    // by the SDL backend.
    void set_font(std::shared_ptr<Font> font);
    const std::shared_ptr<Font>& font() const { return font_; }
    virtual TextureCache& textures() = 0;

    // Drawing calls, for the recording backend.
    enum class Kind {
        Rect,
        RoundedBox,
        Circle,
        Ring,
        Arc,
        Line,
        Polyline,
        Polygon,
        Ellipse,
        Text,
        Texture,
        Clip
    };
    struct Call {
        Kind kind = Kind::Rect;
        Rect bounds;               // canvas units, after the transform (bounding box)
        std::vector<Vec2> points;  // outline or end points, canvas units after the transform
        Color color;               // fill / stroke / text / texture tint, after the tint
        Color border = Color(0, 0, 0, 0);
        double width = 0.0;  // stroke or border width, or the box radius for RoundedBox
        std::string text;    // Text: the string; Texture: the texture's path
        double size = 0.0;   // Text: font size
        const Texture* texture = nullptr;
        Rect src;
        size_t vertices = 0;  // filled when the call was tessellated
        size_t indices = 0;
    };

  protected:
    // Called after each drawing call is understood; the recording backend keeps it.
    virtual bool wants_calls() const { return false; }
    virtual void record(Call&& call) { (void)call; }
    // Whether triangles should be built at all.
    virtual bool wants_meshes() const { return true; }
    // How a mesh is drawn.
    enum class Layering {
        Blend,  // blended in order
        Copy,   // a textured quad whose pixels replace what lies under it
    };
    // Triangles in window pixels; texture null for plain colour.
    virtual void submit(const Mesh& mesh, const Texture* texture, Layering layering) = 0;
    // Points drawing at `target` (emptied first when `fresh`), or back at the window when
    // null; false when it cannot.
    virtual bool bind_offscreen(const Texture* target, bool fresh) {
        (void)target, (void)fresh;
        return false;
    }
    // Clip in window pixels, or none.
    virtual void apply_clip(const std::optional<Rect>& pixels) = 0;
    // The SDL backend renders the laid-out text at `pixel_size` and draws it with
    // `to_pixels` mapping block-local canvas units into the window.
    virtual void draw_text_block(const TextLayout& layout, double size, Align align, Color color,
                                 const Transform2D& to_pixels) {
        (void)layout, (void)size, (void)align, (void)color, (void)to_pixels;
    }

    void reset_frame(int pixel_width, int pixel_height);

  private:
    // `local` is the outline in the current units (one of the scratch buffers below).
    void shape(Kind kind, const std::vector<Vec2>& local, bool fill, Color color, double width,
               bool closed, Call* extra = nullptr);
    void emit(Call&& c, const Mesh* mesh);
    bool off_clip(const std::vector<Vec2>& px, double grow) const;

    struct Saved {
        Transform2D base, transform;
        std::vector<Transform2D> transforms;
        Color tint;
        std::vector<Color> tints;
        std::vector<std::optional<Rect>> clips;
        std::optional<Rect> clip;
        const Texture* target = nullptr;
    };

    Letterbox letterbox_;
    Transform2D base_;  // canvas units to pixels: the letterbox, or nothing offscreen
    Transform2D transform_;
    std::vector<Transform2D> transforms_;
    Color tint_;
    std::vector<Color> tints_;
    std::vector<std::optional<Rect>> clips_;
    std::optional<Rect> clip_;  // pixels
    std::vector<Saved> offscreens_;
    std::shared_ptr<Font> font_;
    // Kept between calls so that drawing a shape allocates nothing once they have grown.
    Mesh scratch_;
    std::vector<Vec2> outline_;
    std::vector<Vec2> px_;
    double fringe_ = 1.0;
};

}  // namespace engine
