/*
 * Implements a tree of retained controls: drawing, sizing and pointer delivery, and the widgets
 * built on it. Parents own their children, and a child's position is relative to its parent.
 * Pointer events enter at the root, which either sends them to the control holding the pointer or
 * routes them down through the children, topmost first. Press, hover and removal bookkeeping lives
 * in one state object on the root, so it is found by walking up the parents. Sizes are settled by
 * the fit pass, which the drawing and scrolling code relies on.
 */
#include "engine/controls.h"

#include <algorithm>
#include <cmath>

#include "core/arith.h"

namespace engine {

// Kept on a root: who holds the pointer, who is hovered, and what was removed while an
// event was being handled.
struct Control::RootState {
    // Number of events being handled at this root. A handler may start another, so removed
    // controls are destroyed only when the count returns to zero.
    int depth = 0;
    std::vector<std::unique_ptr<Control>> graveyard;
    Control* taker = nullptr;
    Control* capture = nullptr;
    PointerKind capture_kind = PointerKind::Mouse;
    int capture_finger = -1;
    Control* hover = nullptr;
    Signal<const Button&> presses;
};

namespace {

// A touch counts whatever its button field holds; only the mouse is tested for a button.
bool primary(const PointerEvent& e) {
    return e.kind == PointerKind::Touch || e.button == 1;
}

}  // namespace

Control::Control() = default;
Control::Control(const Rect& r) : rect_(r) {}
Control::~Control() = default;

// The signal belongs to whichever control is root at the time of the call. A listener connected
// through a subtree that is later attached elsewhere stays on the old root and hears nothing from
// the new one.
Signal<const Button&>& Control::button_presses() {
    Control* r = root();
    if (!r->root_state_) r->root_state_ = std::make_unique<RootState>();
    return r->root_state_->presses;
}

Control* Control::root() {
    Control* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

bool Control::visible_in_tree() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

// A control counts as part of its own subtree.
bool Control::in_subtree_of(const Control* top) const {
    for (const Control* c = this; c; c = c->parent_)
        if (c == top) return true;
    return false;
}

// Sums positions up to and including the root's, adding each ancestor's child offset but not this
// control's own, which moves only its children. A child at y 100 in a parent at y 50 with an
// offset of -30 lands at y 120.
Rect Control::global_rect() const {
    Vec2 origin = rect_.position();
    for (const Control* p = parent_; p; p = p->parent_)
        origin += p->rect_.position() + p->child_offset();
    return Rect(origin, rect_.size());
}

Vec2 Control::to_local(Vec2 root_point) const {
    return root_point - global_rect().position();
}

// ---- tree ----

Control* Control::add_child(std::unique_ptr<Control> child) {
    if (!child) return nullptr;
    if (child->parent_) return nullptr;  // already someone's
    child->parent_ = this;
    // Appending puts the new child on top: the last child is drawn last and offered events first.
    children_.push_back(std::move(child));
    return children_.back().get();
}

// Must run while the subtree is still attached, since both the root lookup and the subtree tests
// follow parent links. Otherwise the root would keep pointers to controls that may soon be
// destroyed.
void Control::forget(Control* subtree) {
    RootState* rs = root()->root_state_.get();
    if (!rs) return;
    if (rs->capture && rs->capture->in_subtree_of(subtree)) {
        rs->capture->on_pointer_cancel();
        rs->capture = nullptr;
    }
    if (rs->hover && rs->hover->in_subtree_of(subtree)) rs->hover = nullptr;
    if (rs->taker && rs->taker->in_subtree_of(subtree)) rs->taker = nullptr;
}

void Control::remove_child(Control* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<Control>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    forget(child);
    std::unique_ptr<Control> owned = std::move(*it);
    children_.erase(it);
    // From here the control is its own root, which is how later code recognises that it was
    // removed.
    owned->parent_ = nullptr;
    RootState* rs = root()->root_state_.get();
    // A handler may be running inside this very subtree: keep it alive until the event is done.
    if (rs && rs->depth > 0) rs->graveyard.push_back(std::move(owned));
}

void Control::clear_children() {
    while (!children_.empty()) remove_child(children_.back().get());
}

// Outside event handling this destroys the control before returning, so callers must not touch it
// afterwards.
void Control::remove_from_parent() {
    if (parent_) parent_->remove_child(this);
}

void Control::raise_child(Control* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<Control>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // Moves the child to the end and keeps the others in order: raising B in A B C D gives A C D
    // B.
    std::rotate(it, it + 1, children_.end());
}

// ---- drawing ----

void Control::draw_tree(Canvas& c) {
    if (!visible_) return;
    c.push();
    c.translate(rect_.position());
    draw(c);
    const bool clip = clips_children();
    // Clips in this control's own frame, before the child offset is applied, so scrolled children
    // move beneath a clip that stays put.
    if (clip) c.push_clip(Rect(0, 0, rect_.w, rect_.h));
    c.push();
    c.translate(child_offset());
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->draw_tree(c);
    c.pop();
    if (clip) c.pop_clip();
    draw_over(c);
    c.pop();
}

void Control::fit_tree(const Canvas& c) {
    if (!visible_) return;
    // Children first: a container that places or measures them in its own fit then sees their
    // final sizes.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->fit_tree(c);
    fit(c);
}

// ---- pointer ----

bool Control::handle_pointer(const PointerEvent& e) {
    // Below the root this is only a step of the routing, with the position given in the parent's
    // child space. Capture, hover and depth are handled at the root.
    if (parent_) {
        Control* r = root();
        if (!r->root_state_) r->root_state_ = std::make_unique<RootState>();
        return route(e, *r->root_state_);
    }
    if (!root_state_) root_state_ = std::make_unique<RootState>();
    RootState& rs = *root_state_;
    ++rs.depth;
    bool taken = false;
    // There is one mouse, so its kind is enough; touches must also match the finger that made the
    // press.
    const bool same_pointer = rs.capture && rs.capture_kind == e.kind &&
                              (e.kind == PointerKind::Mouse || rs.capture_finger == e.finger);
    // A control hidden in mid-press gets a cancel instead of the release, and the event is then
    // routed like any other.
    if (same_pointer && !rs.capture->visible_in_tree()) {
        rs.capture->on_pointer_cancel();
        rs.capture = nullptr;
    }
    if (rs.capture && same_pointer &&
        (e.phase == PointerPhase::Move || e.phase == PointerPhase::Up)) {
        taken = deliver_captured(e, rs);
    } else {
        rs.taker = nullptr;
        taken = route(e, rs);
        // Read only after routing, because a handler that removes the taker's subtree makes
        // forget() clear it.
        Control* t = rs.taker;
        if (e.phase == PointerPhase::Down && taken && t && t->captures_pointer()) {
            // Only one control holds the pointer, so a second finger pressing another control
            // cancels the first press.
            if (rs.capture && rs.capture != t) rs.capture->on_pointer_cancel();
            rs.capture = t;
            rs.capture_kind = e.kind;
            rs.capture_finger = e.finger;
        }
        if (e.kind == PointerKind::Mouse && e.phase == PointerPhase::Move)
            set_hover(rs, taken ? t : nullptr);
    }
    // A finger leaves nothing hovered behind.
    if (e.kind == PointerKind::Touch && e.phase == PointerPhase::Up) set_hover(rs, nullptr);
    if (--rs.depth == 0) rs.graveyard.clear();
    return taken;
}

// Order matters: this control may intercept first, then the children are tried from the top down,
// and only then is its own handler asked. The first to accept becomes the taker and ends the
// search.
bool Control::route(const PointerEvent& e, RootState& rs) {
    if (!visible_) return false;
    PointerEvent local = e;
    local.pos = e.pos - rect_.position();
    const bool inside = fills_screen_ || contains_local(local.pos);
    if (inside && filter_ != MouseFilter::Ignore && intercept(local)) {
        rs.taker = this;
        return true;
    }
    // Children may stick out of a parent that does not clip, so they are still offered events that
    // fall outside it.
    if (inside || !clips_children()) {
        PointerEvent inner = local;
        inner.pos = local.pos - child_offset();
        // Handlers may add or remove children; offer to the ones there now.
        std::vector<Control*> now;
        now.reserve(children_.size());
        for (auto& ch : children_) now.push_back(ch.get());
        for (size_t i = now.size(); i-- > 0;) {
            // Skips children removed by an earlier handler. During an event handled at the root,
            // the graveyard keeps them alive, so this check can still read them.
            if (now[i]->parent_ != this) continue;
            if (now[i]->handle_pointer(inner)) return true;
        }
    }
    if (filter_ == MouseFilter::Ignore || !inside) return false;
    // The handler runs even under Stop; the filter only decides what happens when it declines.
    if (on_pointer(local) || filter_ == MouseFilter::Stop) {
        rs.taker = this;
        return true;
    }
    return false;
}

bool Control::deliver_captured(const PointerEvent& e, RootState& rs) {
    Control* cap = rs.capture;
    if (e.phase == PointerPhase::Move) {
        // Nearest ancestor first, so with nested scroll boxes the inner one gets the first chance
        // to turn a press into a drag. The thief then receives this same move below.
        for (Control* a = cap->parent_; a; a = a->parent_) {
            PointerEvent al = e;
            al.pos = a->to_local(e.pos);
            if (a->visible_ && a->steal_pointer(al)) {
                cap->on_pointer_cancel();
                rs.capture = cap = a;
                break;
            }
        }
    }
    // Released before the handler runs, so a control that removes itself on release is not sent a
    // cancel as well.
    if (e.phase == PointerPhase::Up) rs.capture = nullptr;
    PointerEvent local = e;
    local.pos = cap->to_local(e.pos);
    const bool inside = cap->contains_local(local.pos);
    // Delivered even when the pointer is outside the control; that is how a button learns it was
    // dragged off.
    cap->on_pointer(local);
    // The handler may have removed the control; then it is no longer under this root.
    if (e.kind == PointerKind::Mouse && cap->root() == this) set_hover(rs, inside ? cap : nullptr);
    return true;
}

void Control::set_hover(RootState& rs, Control* c) {
    if (rs.hover == c) return;
    Control* old = rs.hover;
    // Stored before the callbacks, so that they already see the new hover.
    rs.hover = c;
    if (old) {
        old->hovered_ = false;
        old->on_hover_changed();
    }
    if (c) {
        c->hovered_ = true;
        c->on_hover_changed();
    }
}

// ---- Label, Paragraph ----

namespace {

// Uses only the size, giving a point in the control's own frame. Center and Middle in a 200 x 40
// box give (100, 20).
Vec2 anchor_in(const Rect& r, Align a, VAlign v) {
    double x = a == Align::Left ? 0.0 : a == Align::Center ? r.w / 2 : r.w;
    double y = v == VAlign::Top ? 0.0 : v == VAlign::Middle ? r.h / 2 : r.h;
    return {x, y};
}

}  // namespace

Label::Label(std::string t, const Rect& r, double s, Color c)
    : Control(r), text(std::move(t)), size(s), color(c) {
    // Lets presses on a caption reach whatever lies behind it.
    set_mouse_filter(MouseFilter::Ignore);
}

Vec2 Label::text_size(const Canvas& c) const {
    return c.measure_text(text, size);
}

void Label::fit(const Canvas& c) {
    if (!auto_size) return;
    Vec2 t = text_size(c);
    // A label placed by its centre or its far edge keeps the box it is aligned in, and only
    // grows when its text needs more.
    if (align == Align::Left && valign == VAlign::Top)
        set_size(t);
    else
        set_size({std::max(rect().w, t.x), std::max(rect().h, t.y)});
}

void Label::draw(Canvas& c) {
    c.text(anchor_in(rect(), align, valign), text, TextStyle{size, color, align, 0.0, valign});
}

double Paragraph::content_height(const Canvas& c) const {
    return c.measure_text(text, size, rect().w).y;
}

Vec2 Paragraph::text_size(const Canvas& c) const {
    return c.measure_text(text, size, rect().w);
}

void Paragraph::fit(const Canvas& c) {
    // The width is the wrap width and stays as set; only the height follows the text.
    if (auto_size) set_size({rect().w, content_height(c)});
}

void Paragraph::draw(Canvas& c) {
    c.text(anchor_in(rect(), align, valign), text, TextStyle{size, color, align, rect().w, valign});
}

// ---- Button ----

namespace {

ButtonLooks default_looks() {
    const Color cream = palette::CREAM;
    const Color fill = Color::hex("2f6150");
    ButtonLooks l;
    l.normal = {fill, Color(0, 0, 0, 0), 0.0, 14.0, cream};
    l.hover = {Color::hex("3b7763"), Color(0, 0, 0, 0), 0.0, 14.0, cream};
    l.pressed = {Color::hex("234a3d"), Color(0, 0, 0, 0), 0.0, 14.0, cream};
    l.disabled = {fill.with_alpha(0.55f), Color(0, 0, 0, 0), 0.0, 14.0, cream.with_alpha(0.45f)};
    return l;
}

}  // namespace

Button::Button() : looks(default_looks()) {
    set_mouse_filter(MouseFilter::Stop);
}

Button::Button(std::string c, const Rect& r)
    : Control(r), caption(std::move(c)), looks(default_looks()) {
    set_mouse_filter(MouseFilter::Stop);
}

void Button::set_disabled(bool d) {
    disabled_ = d;
    // Forgets a press in progress, so its release does not fire, even if the button is enabled
    // again by then.
    if (d) held_ = inside_ = false;
}

Button::State Button::state() const {
    if (disabled_) return State::Disabled;
    // While held, hover is ignored: dragging off shows the normal look, and dragging back shows
    // the pressed one again.
    if (held_) return inside_ ? State::Pressed : State::Normal;
    return hovered() ? State::Hover : State::Normal;
}

const ButtonLook& Button::look() const {
    switch (state()) {
        case State::Hover:
            return looks.hover;
        case State::Pressed:
            return looks.pressed;
        case State::Disabled:
            return looks.disabled;
        case State::Normal:
            break;
    }
    return looks.normal;
}

void Button::draw(Canvas& c) {
    const ButtonLook& l = look();
    const Rect r(0, 0, rect().w, rect().h);
    c.rounded_box(r, l.radius, l.fill, l.border, l.border_width);
    c.text(r.center(), caption, TextStyle{font_size, l.text, Align::Center, 0.0, VAlign::Middle});
}

bool Button::on_pointer(const PointerEvent& local) {
    if (disabled_) return false;  // still Stop: a disabled button is not pressed through
    const bool inside = contains_local(local.pos);
    switch (local.phase) {
        case PointerPhase::Down:
            if (!primary(local)) return false;
            held_ = inside_ = true;
            return true;
        case PointerPhase::Move:
            if (held_) inside_ = inside;
            return held_;
        case PointerPhase::Up: {
            if (!held_) return false;
            // Cleared before the signals, so handlers find the button already at rest.
            held_ = inside_ = false;
            // Last: a handler may close the panel this button is on.
            if (inside) {
                // Emitted before the button's own signal, while the button is still attached and
                // the lookup reaches the shared root.
                button_presses().emit(*this);
                pressed.emit();
            }
            return true;
        }
        case PointerPhase::Wheel:
            break;
    }
    return false;
}

void Button::on_pointer_cancel() {
    // Ends the press without emitting anything.
    held_ = inside_ = false;
}

// ---- Panel, Veil ----

void Panel::draw(Canvas& c) {
    c.rounded_box(Rect(0, 0, rect().w, rect().h), style);
}

Veil::Veil(Color c) : Control(Rect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT)), color(c) {
    set_mouse_filter(MouseFilter::Stop);
    // Makes every position count as inside, matching the drawing, which also covers the sides of a
    // screen wider than the canvas.
    set_fills_screen(true);
}

void Veil::draw(Canvas& c) {
    c.rect(c.screen_local(), color);
}

bool Veil::on_pointer(const PointerEvent& local) {
    (void)local;
    return true;
}

// ---- ScrollBox ----

double ScrollBox::content_height() const {
    // A negative stored height means "measure": the lowest bottom edge among the visible children.
    if (content_height_ >= 0) return content_height_;
    double h = 0;
    for (const auto& ch : children())
        if (ch->visible()) h = std::max(h, ch->rect().bottom());
    return h;
}

double ScrollBox::max_scroll() const {
    return std::max(0.0, content_height() - rect().h);
}

void ScrollBox::set_scroll(double s) {
    // With content 900 high in a box of 400 the range is 0 to 500; content that fits pins the
    // scroll to 0.
    scroll_ = arith::clamp(s, 0.0, max_scroll());
}

bool ScrollBox::intercept(const PointerEvent& local) {
    if (local.phase == PointerPhase::Wheel) {
        // With nothing to scroll, the wheel is left for the children or an outer scroll box.
        if (max_scroll() <= 0) return false;
        set_scroll(scroll_ - local.wheel.y * wheel_step);
        return true;
    }
    if (local.phase == PointerPhase::Down) {
        // Watch the press even when a child takes it: moved far enough, it becomes a drag.
        tracking_ = primary(local);
        dragging_ = false;
        press_pos_ = local.pos;
        press_scroll_ = scroll_;
    }
    // The press is only noted, never taken here, so buttons inside still receive it.
    return false;
}

// Asked while a descendant holds the pointer. It scrolls nothing itself: once it agrees, the
// captured delivery passes the same move to on_pointer, which does. Sideways movement does not
// count.
bool ScrollBox::steal_pointer(const PointerEvent& local) {
    if (local.phase != PointerPhase::Move || !tracking_ || max_scroll() <= 0) return false;
    if (std::abs(local.pos.y - press_pos_.y) <= drag_threshold) return false;
    dragging_ = true;
    return true;
}

bool ScrollBox::on_pointer(const PointerEvent& local) {
    switch (local.phase) {
        case PointerPhase::Down:
            return true;
        case PointerPhase::Move:
            if (!tracking_) return false;
            if (!dragging_ && std::abs(local.pos.y - press_pos_.y) > drag_threshold)
                dragging_ = true;
            // Measured from the press rather than the previous move, so clamping at an end leaves
            // no drift. Pressed at y 300 with scroll 50 and moved to y 260, the scroll becomes 90.
            if (dragging_) set_scroll(press_scroll_ - (local.pos.y - press_pos_.y));
            return true;
        case PointerPhase::Up:
            tracking_ = dragging_ = false;
            return true;
        case PointerPhase::Wheel:
            break;
    }
    return false;
}

void ScrollBox::draw_over(Canvas& c) {
    const double max = max_scroll();
    if (max <= 0 || bar_color.a <= 0) return;
    const double h = rect().h;
    // The bar's share of the box equals the box's share of the content, but is at least 24. For a
    // 400 high box with 800 of content the bar is 200, and at scroll 200 of 400 it sits at y 100.
    const double bar = std::max(24.0, h * h / content_height());
    const double y = (h - bar) * scroll_ / max;
    c.rounded_box(Rect(rect().w - 6, y, 4, bar), 2, bar_color);
}

void ScrollBox::fit(const Canvas& c) {
    (void)c;
    // Clamps again, since the content may have shrunk or the box grown since the last scroll.
    set_scroll(scroll_);
}

// ---- VList ----

void VList::arrange() {
    // Hidden children take neither space nor a gap. Three children 30 high with a separation of 10
    // land at 0, 40 and 80, and the list becomes 110 high; each keeps its own x.
    double y = 0.0;
    bool first = true;
    for (const auto& ch : children()) {
        if (!ch->visible()) continue;
        if (!first) y += separation;
        first = false;
        ch->set_position({ch->rect().x, y});
        y += ch->rect().h;
    }
    set_size({rect().w, y});
}

void VList::fit(const Canvas& c) {
    (void)c;
    arrange();
}

// ---- ProgressBar ----

void ProgressBar::set_value(double v) {
    // NaN and both infinities become 0, so positive infinity gives an empty bar, not a full one.
    value_ = std::isfinite(v) ? arith::clamp(v, 0.0, 1.0) : 0.0;
}

void ProgressBar::draw(Canvas& c) {
    const Rect r(0, 0, rect().w, rect().h);
    c.rounded_box(r, radius, background);
    const double w = r.w * value_;
    // Limits the radius to half the filled width, so a sliver stays a valid shape: radius 8 at
    // width 6 becomes 3.
    if (w > 0) c.rounded_box(Rect(0, 0, w, r.h), std::min(radius, w / 2), fill);
}

// ---- lookup ----

Button* find_button(Control& root, std::string_view caption) {
    // Hidden subtrees are skipped whole, and later children are searched first, so of two equal
    // captions among siblings the upper one is found. Disabled buttons are returned too.
    if (!root.visible()) return nullptr;
    if (auto* b = dynamic_cast<Button*>(&root); b && b->caption == caption) return b;
    const auto& kids = root.children();
    for (size_t i = kids.size(); i-- > 0;)
        if (Button* b = find_button(*kids[i], caption)) return b;
    return nullptr;
}

}  // namespace engine
