#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/palette.h"

namespace engine {

class Button;

// Stop: takes pointer events over it. Pass: sees them, lets them go on to what lies
// under it. Ignore: does not see them (its children still do).
enum class MouseFilter { Stop, Pass, Ignore };

// A retained interface element: a rect in its parent's coordinates and children drawn
// above it in order. There is no keyboard focus anywhere.
class Control {
  public:
    Control();
    explicit Control(const Rect& r);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // e.pos is in the parent's coordinates (the canvas for a root). Children are offered
    // the event topmost first; true when the event was taken. Called on a root (a control
    // without parent) it also keeps the pointer with the control that took a press until
    // the release, and tracks which control the mouse hovers.
    virtual bool handle_pointer(const PointerEvent& e);
    // Draws this control then its children, if visible.
    void draw_tree(Canvas& c);
    // Lets every visible control of the tree size itself to what it shows, children before
    // their parents, with the canvas's font. The layers run it before drawing; tests run it
    // to read the sizes without drawing.
    void fit_tree(const Canvas& c);

    template <typename T, typename... A>
    T* add(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        add_child(std::move(owned));
        return raw;
    }
    Control* add_child(std::unique_ptr<Control> child);
    // Destroys the child with its subtree; while a pointer event is being handled the
    // destruction waits until the event is done, so a button may close its own panel.
    void remove_child(Control* child);
    void clear_children();
    // Removes this control from its parent (see remove_child).
    void remove_from_parent();
    // Moves a child to the top of its siblings.
    void raise_child(Control* child);
    // Raised for every button of this control's tree that is pressed, just before the
    // button's own `pressed` (the click of every button comes from one place).
    Signal<const Button&>& button_presses();

    Control* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

    const Rect& rect() const { return rect_; }
    void set_rect(const Rect& r) { rect_ = r; }
    void set_position(Vec2 p) { rect_.x = p.x, rect_.y = p.y; }
    void set_size(Vec2 s) { rect_.w = s.x, rect_.h = s.y; }
    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    // Visible along with every ancestor.
    bool visible_in_tree() const;
    MouseFilter mouse_filter() const { return filter_; }
    void set_mouse_filter(MouseFilter f) { filter_ = f; }
    // A full-screen layer (a veil, a scene): its rect stays the canvas, where its content is
    // laid out, but it is under the pointer anywhere on the screen, the sides a wide screen
    // shows beyond the canvas included, and it draws its backdrop over all of that
    // (Canvas::screen_local).
    bool fills_screen() const { return fills_screen_; }
    void set_fills_screen(bool on) { fills_screen_ = on; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    bool hovered() const { return hovered_; }

    // This control's rect in root (canvas) coordinates, and a canvas point in this
    // control's own coordinates (0, 0 at its top-left).
    Rect global_rect() const;
    Vec2 to_local(Vec2 root_point) const;

  protected:
    // Sizes this control to its content (labels that grow with their text, lists).
    virtual void fit(const Canvas& c) { (void)c; }
    // Own look, in local coordinates.
    virtual void draw(Canvas& c) { (void)c; }
    // Drawn above the children (scroll bars).
    virtual void draw_over(Canvas& c) { (void)c; }
    // A pointer event over this control (or held by it), in local coordinates; true takes it.
    virtual bool on_pointer(const PointerEvent& local) {
        (void)local;
        return false;
    }
    // Seen before the children when the pointer is over this control; true takes it.
    virtual bool intercept(const PointerEvent& local) {
        (void)local;
        return false;
    }
    // Whether a press this control took keeps the pointer until its release.
    virtual bool captures_pointer() const { return false; }
    // The pointer held by a descendant moved; true takes it over (the descendant is cancelled).
    virtual bool steal_pointer(const PointerEvent& local) {
        (void)local;
        return false;
    }
    // The held pointer was taken away or the control left the tree.
    virtual void on_pointer_cancel() {}
    virtual void on_hover_changed() {}
    // Where the children's coordinates start, in local coordinates (scrolling).
    virtual Vec2 child_offset() const { return {}; }
    virtual bool clips_children() const { return false; }

    bool contains_local(Vec2 p) const {
        return p.x >= 0 && p.y >= 0 && p.x < rect_.w && p.y < rect_.h;
    }

  private:
    struct RootState;
    Control* root();
    bool route(const PointerEvent& e, RootState& rs);
    bool deliver_captured(const PointerEvent& e, RootState& rs);
    void set_hover(RootState& rs, Control* c);
    bool in_subtree_of(const Control* top) const;
    void forget(Control* subtree);

    Rect rect_;
    bool visible_ = true;
    MouseFilter filter_ = MouseFilter::Pass;
    bool fills_screen_ = false;
    bool hovered_ = false;
    std::string name_;
    Control* parent_ = nullptr;
    std::vector<std::unique_ptr<Control>> children_;
    std::unique_ptr<RootState> root_state_;
};

// Single-line text (breaks only at "\n"), placed in its rect by align / valign.
class Label : public Control {
  public:
    Label() { set_mouse_filter(MouseFilter::Ignore); }
    Label(std::string text, const Rect& r, double size = 24.0, Color color = Color(1, 1, 1, 1));

    std::string text;
    double size = 24.0;
    Color color;
    Align align = Align::Left;
    VAlign valign = VAlign::Top;
    // The rect takes the size of the text at every fit (a Paragraph only its height, as
    // its width is where it wraps).
    bool auto_size = false;

    // Size of the text as this control lays it out.
    virtual Vec2 text_size(const Canvas& c) const;

  protected:
    void fit(const Canvas& c) override;
    void draw(Canvas& c) override;
};

// Text wrapped to the rect's width, lines never starting with closing punctuation.
class Paragraph : public Label {
  public:
    using Label::Label;
    // Height the text takes at the rect's width.
    double content_height(const Canvas& c) const;
    Vec2 text_size(const Canvas& c) const override;

  protected:
    void fit(const Canvas& c) override;
    void draw(Canvas& c) override;
};

struct ButtonLook {
    Color fill;
    Color border = Color(0, 0, 0, 0);
    double border_width = 0.0;
    double radius = 14.0;
    Color text;
};

struct ButtonLooks {
    ButtonLook normal;
    ButtonLook hover;
    ButtonLook pressed;
    ButtonLook disabled;
};

// A rounded caption that emits `pressed` when a press on it is released on it.
class Button : public Control {
  public:
    enum class State { Normal, Hover, Pressed, Disabled };

    Button();
    Button(std::string caption, const Rect& r);

    std::string caption;
    double font_size = 24.0;
    ButtonLooks looks;
    Signal<> pressed;

    bool disabled() const { return disabled_; }
    void set_disabled(bool d);
    State state() const;
    const ButtonLook& look() const;

  protected:
    void draw(Canvas& c) override;
    bool on_pointer(const PointerEvent& local) override;
    bool captures_pointer() const override { return true; }
    void on_pointer_cancel() override;

  private:
    bool held_ = false;
    bool inside_ = false;  // while held: the pointer is over the button
    bool disabled_ = false;
};

// A flat rounded box.
class Panel : public Control {
  public:
    Panel() { set_mouse_filter(MouseFilter::Stop); }
    Panel(const Rect& r, const BoxStyle& s) : Control(r), style(s) {
        set_mouse_filter(MouseFilter::Stop);
    }
    BoxStyle style;

  protected:
    void draw(Canvas& c) override;
};

// A translucent layer over the whole screen that takes every pointer event.
class Veil : public Control {
  public:
    explicit Veil(Color c = Color(0, 0, 0, 0.5f));
    Color color;

  protected:
    void draw(Canvas& c) override;
    bool on_pointer(const PointerEvent& local) override;
};

// Vertical scrolling by mouse wheel and by dragging; children are laid out in content
// coordinates and clipped to the box.
class ScrollBox : public Control {
  public:
    ScrollBox() { set_mouse_filter(MouseFilter::Stop); }
    explicit ScrollBox(const Rect& r) : Control(r) { set_mouse_filter(MouseFilter::Stop); }

    double scroll() const { return scroll_; }
    void set_scroll(double s);
    double max_scroll() const;
    // Content height: the lowest child bottom unless set.
    double content_height() const;
    void set_content_height(double h) { content_height_ = h; }

    double wheel_step = 48.0;      // canvas units per wheel step
    double drag_threshold = 10.0;  // a press moved this far becomes a drag
    Color bar_color = Color(1, 1, 1, 0.35f);

  protected:
    // Content that shrank leaves no scroll past its end.
    void fit(const Canvas& c) override;
    void draw_over(Canvas& c) override;
    bool intercept(const PointerEvent& local) override;
    bool on_pointer(const PointerEvent& local) override;
    bool captures_pointer() const override { return true; }
    bool steal_pointer(const PointerEvent& local) override;
    void on_pointer_cancel() override { dragging_ = false; }
    Vec2 child_offset() const override { return {0.0, -scroll_}; }
    bool clips_children() const override { return true; }

  private:
    double scroll_ = 0.0;
    double content_height_ = -1.0;
    bool tracking_ = false;  // a press landed in the box
    bool dragging_ = false;
    Vec2 press_pos_;
    double press_scroll_ = 0.0;
};

// Stacks its visible children top to bottom, `separation` apart, keeping their x and
// width, and takes their total height. Put it in a ScrollBox for a scrolling list.
class VList : public Control {
  public:
    VList() { set_mouse_filter(MouseFilter::Ignore); }
    explicit VList(const Rect& r, double sep = 0.0) : Control(r), separation(sep) {
        set_mouse_filter(MouseFilter::Ignore);
    }
    double separation = 0.0;
    // Stacks the children now; fit_tree does it every frame.
    void arrange();

  protected:
    void fit(const Canvas& c) override;
};

// A bar filled to `value` (0..1).
class ProgressBar : public Control {
  public:
    ProgressBar() { set_mouse_filter(MouseFilter::Ignore); }
    explicit ProgressBar(const Rect& r) : Control(r) { set_mouse_filter(MouseFilter::Ignore); }

    double value() const { return value_; }
    void set_value(double v);

    Color background = Color(0, 0, 0, 0.35f);
    Color fill = palette::CREAM;
    double radius = 6.0;

  protected:
    void draw(Canvas& c) override;

  private:
    double value_ = 0.0;
};

// The first visible button under `root` whose caption is `caption`, or null.
Button* find_button(Control& root, std::string_view caption);

}  // namespace engine
