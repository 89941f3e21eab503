/*
 * Builds the game's interface and keeps it in step with the game. The constructor creates the
 * permanent controls once; update(), driving_ui() and careful_ui() then write game state into
 * them, and the permanent buttons answer by emitting an id through action. Panels open through
 * _open_overlay(), one at a time, and panel_open is the shared flag that disables the play
 * controls beneath. Work that needs text sizes or screen edges waits for layout(), which has the
 * canvas; toast() just marks its box for refitting. The toast host is raised above its siblings so
 * that messages stay visible over panels.
 */
#include "ui/hud.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/strf.h"
#include "engine/text.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "model/economy.h"
#include "ui/minimap.h"
#include "ui/theme.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::MouseFilter;
using engine::Panel;
using engine::Paragraph;

namespace {

constexpr Rect CANVAS{0, 0, 1280, 720};

// The right column lines up with the brake pad.
constexpr double COLUMN_X = 1010.0;
constexpr double COLUMN_W = 230.0;

// The full-screen containers let presses through to what lies under them.
class PassThrough : public Control {
  public:
    explicit PassThrough(const Rect& r) : Control(r) { set_mouse_filter(MouseFilter::Ignore); }
};

// Where a dialog's body begins, the room round its choices, and the highest a dialog may
// reach: its last choice stays above the tallest toast, which is drawn over every panel.
constexpr double DIALOG_BODY_TOP = 90.0;
constexpr double DIALOG_GAP = 16.0;
constexpr double DIALOG_PAD = 24.0;
constexpr double CHOICE_HEIGHT = 70.0;
constexpr double CHOICE_STEP = 83.0;
constexpr double DIALOG_TOP = 40.0;
constexpr double CHOICES_BOTTOM = CityHUD::TOAST_BOTTOM - CityHUD::TOAST_MAX_HEIGHT - 8.0;  // 572
constexpr double DIALOG_TEXT_SIZE = 25.0;

}  // namespace

// A dialog's panel: as tall as its title, its text and its choices need and centred on the
// screen. Text too long for the screen scrolls in a box of whole lines, the choices below it.
class CityHUD::DialogPanel : public Panel {
  public:
    DialogPanel(const Rect& r, const engine::BoxStyle& s) : Panel(r, s) {}
    // dialog() sets both pointers before the first arrange(), which uses them unchecked.
    engine::ScrollBox* body_box = nullptr;
    Paragraph* body = nullptr;
    std::vector<Button*> choices;

    // Without a canvas (before the first frame) the text is measured by the fixed advance.
    void arrange(const engine::Canvas* c) {
        const double n = static_cast<double>(choices.size());
        // With two choices this is 16 + 70 + 83 = 169; with none, no room is kept.
        const double below = n > 0 ? DIALOG_GAP + CHOICE_HEIGHT + CHOICE_STEP * (n - 1) : 0.0;
        const double size = body->size;
        const double line =
            c != nullptr ? c->measure_text("目", size).y : engine::fixed_line_height(size);
        const double text =
            c != nullptr
                ? body->content_height(*c)
                : line * static_cast<double>(
                             engine::break_lines(body->text, body->rect().w,
                                                 [size](std::string_view t) {
                                                     return engine::fixed_advance_width(t, size);
                                                 })
                                 .size());
        // The room left for text: with two choices, 572 - 40 - 90 - 169 = 273.
        const double most = CHOICES_BOTTOM - DIALOG_TOP - DIALOG_BODY_TOP - below;
        double shown = text;
        // Half a unit of slack keeps rounding from turning a text that fits into a scrolling one.
        // With lines of 30, 273 becomes nine whole lines, 270, so none is cut through; a zero line
        // height skips the division.
        if (text > most + 0.5) shown = line > 0 ? std::floor(most / line) * line : most;
        // The box gets the visible height and the paragraph the whole one; the difference is what
        // scrolls.
        body_box->set_size({body_box->rect().w, shown});
        body->set_size({body->rect().w, text});
        double y = DIALOG_BODY_TOP + shown + DIALOG_GAP;
        for (Button* b : choices) {
            b->set_position({b->rect().x, y});
            y += CHOICE_STEP;
        }
        const double height = DIALOG_BODY_TOP + shown + below + DIALOG_PAD;
        // Centred unless the last choice would then pass 572. Continuing the numbers, the height
        // is 90 + 270 + 169 + 24 = 553 and centring gives 83.5, but 572 - 529 = 43 is smaller and
        // wins, so the last choice ends exactly at 572.
        const double top = std::max(
            DIALOG_TOP, std::min((CANVAS.h - height) / 2, CHOICES_BOTTOM - (height - DIALOG_PAD)));
        set_rect({rect().x, top, rect().w, height});
    }

  protected:
    void fit(const engine::Canvas& c) override { arrange(&c); }
};

// ---- widget kit ----

engine::BoxStyle CityHUD::box(Color color) {
    // No border; callers that want one set border and border_width on the result.
    return {color, 14.0, Color(0, 0, 0, 0), 0.0};
}

engine::ButtonLooks CityHUD::button_looks() {
    engine::ButtonLooks looks;
    looks.normal = {theme::BUTTON, theme::BUTTON_BORDER, 1.5, 14.0, theme::CREAM};
    looks.hover = {theme::BUTTON_HOVER, theme::CREAM, 1.5, 14.0, theme::CREAM};
    looks.pressed = {theme::BUTTON_PRESSED, theme::CREAM, 2.0, 14.0, theme::CREAM};
    looks.disabled = {theme::BUTTON_DISABLED, Color(0, 0, 0, 0), 0.0, 14.0, theme::DIM_TEXT};
    return looks;
}

Panel* CityHUD::panel(const Rect& r, Color color, Control* parent) {
    auto* p = parent->add<Panel>(r, box(color));
    p->set_mouse_filter(MouseFilter::Pass);
    return p;
}

Label* CityHUD::text(const std::string& value, Vec2 pos, double font_size, Control* parent) {
    auto* l = parent->add<Label>(value, Rect{pos.x, pos.y, 0, 0}, font_size, theme::CREAM);
    // Sized to its text at every fit, so its rect is what it covers.
    l->auto_size = true;
    return l;
}

Paragraph* CityHUD::paragraph(const std::string& value, const Rect& r, double font_size,
                              Control* parent) {
    return parent->add<Paragraph>(value, r, font_size, theme::CREAM);
}

Button* CityHUD::button(const std::string& value, const Rect& r, std::function<void()> callback,
                        Control* parent) {
    auto* b = parent->add<Button>(value, r);
    b->looks = button_looks();
    b->font_size = theme::FONT_SIZE;
    // An empty std::function throws when called, so it is not connected.
    if (callback) b->pressed.connect(std::move(callback));
    return b;
}

// ---- permanent controls ----

CityHUD::CityHUD(Control& root_parent) {
    root = root_parent.add<PassThrough>(CANVAS);
    root->set_name("hud");

    status_panel = panel({16, 14, 560, 78}, theme::STATUS_PANEL, root);
    stats = text("", {14, 7}, 22, status_panel);
    quest_panel = panel({16, 100, 560, 50}, theme::STATUS_PANEL, root);
    quest = paragraph("", {14, 8, 532, 34}, 22, quest_panel);

    // The handler keeps the bare pointer id, so raise() must be given string literals or other
    // text that outlives the button. It also keeps this.
    auto raise = [this](const char* id) { return [this, id] { action.emit(id); }; };
    // Counting back from 1240, the buttons of the top row start at 912, 1024 and 1136, with gaps
    // of 8.
    const double right = COLUMN_X + COLUMN_W;
    Control* top_right[] = {
        button("手机", {right - 3 * 104 - 2 * 8, 14, 104, 56}, raise("phone"), root),
        button("目标", {right - 2 * 104 - 8, 14, 104, 56}, raise("goals"), root),
        button("帮助", {right - 104, 14, 104, 56}, raise("help"), root),
        button("背包", {right - 104, 78, 104, 56}, raise("pack"), root)};
    minimap = root->add<CityMinimap>(MINIMAP_BOX, *this);

    car_plate = panel({COLUMN_X, 298, COLUMN_W, 82}, theme::PANEL, root);
    car_status = text("", {14, 9}, 22, car_plate);
    car_plate->set_visible(false);
    // The brake pad (touch_brake.h) fills y 427-509 of this column.
    dispatch = button("出租车接单", DISPATCH_BOX, raise("taxi_menu"), root);
    dispatch->set_visible(false);
    careful = button(careful_caption(false, false), {COLUMN_X - 10 - 180, 522, 180, 70},
                     raise("careful"), root);
    careful->set_visible(false);
    interact = button("靠近地点交互", {COLUMN_X, 606, COLUMN_W, 84}, raise("interact"), root);
    interact->set_disabled(true);

    // Under the stick (centre 150, 560; drawn out to radius 79).
    stick_caption = root->add<Label>("左侧摇杆移动", Rect{60, 644, 180, 30}, 20.0, theme::DIM_TEXT);
    stick_caption->align = engine::Align::Center;
    // Taken before any shift, so that _place_pinned() can add the current shift to a fixed home.
    stick_home_ = stick.center;
    brake_home_ = brake.area.position();

    // pin() stores the position a control has now, so these calls come after the controls are
    // placed on the 1280-wide canvas.
    for (Control* c : std::initializer_list<Control*>{status_panel, quest_panel, stick_caption})
        pin(c, Edge::left);
    for (Control* c : top_right) pin(c, Edge::right);
    for (Control* c :
         std::initializer_list<Control*>{minimap, car_plate, dispatch, careful, interact})
        pin(c, Edge::right);

    // The toast sits in a host of its own that is kept above every panel and scene.
    toast_host_ = root->add<PassThrough>(CANVAS);
    toast_host_->set_name("toast");
    engine::BoxStyle look = box(theme::TOAST);
    look.border = theme::TOAST_EDGE;
    look.border_width = 2.0;
    toast_panel =
        toast_host_->add<Panel>(Rect{(1280 - TOAST_WIDTH) / 2, TOAST_BOTTOM - TOAST_MIN_HEIGHT,
                                     TOAST_WIDTH, TOAST_MIN_HEIGHT},
                                look);
    toast_panel->set_mouse_filter(MouseFilter::Ignore);
    hint = toast_panel->add<Paragraph>("", Rect{16, 10, TOAST_WRAP, TOAST_MIN_HEIGHT - 20}, 23.0,
                                       theme::CREAM);
    hint->valign = engine::VAlign::Middle;
    toast_panel->set_visible(false);
}

CityHUD::~CityHUD() {
    // Takes the whole subtree out of its parent, along with the buttons whose handlers hold this.
    if (root != nullptr) root->remove_from_parent();
}

// ---- panels ----

void CityHUD::_panel_changed() {
    // The interact button is disabled here but not enabled again: that also depends on the
    // context, which update() receives.
    dispatch->set_disabled(panel_open);
    careful->set_disabled(panel_open);
    if (panel_open) interact->set_disabled(true);
}

// Works with nothing open too. The brake is reset but not made active, since that depends on
// driving; driving_ui() decides it.
void CityHUD::close_panel() {
    if (overlay != nullptr) {
        overlay->remove_from_parent();
        overlay = nullptr;
    }
    panel_open = false;
    brake.reset();
    stick.reset();
    stick.active = true;
    _panel_changed();
}

engine::Control* CityHUD::_open_overlay() {
    // Closing first keeps a single overlay, and must come before panel_open is set because
    // close_panel() clears it.
    close_panel();
    panel_open = true;
    brake.reset();
    brake.active = false;
    stick.active = false;
    _panel_changed();
    auto* veil = root->add<engine::Veil>(theme::VEIL);
    veil->set_rect(CANVAS);
    veil->set_name("overlay");
    overlay = veil;
    // The veil was just added after the toast host and would otherwise lie over it.
    root->raise_child(toast_host_);
    return veil;
}

void CityHUD::_title(Panel* p, const std::string& title) {
    text(title, {24, 18}, 32, p);
    button(
        "关闭", {p->rect().w - 24 - 110, 16, 110, 54}, [this] { close_panel(); }, p);
}

Panel* CityHUD::base_panel(const std::string& title, bool wide) {
    auto* p = _open_overlay()->add<Panel>(wide ? WIDE_PANEL : NORMAL_PANEL, box(theme::PANEL));
    _title(p, title);
    return p;
}

void CityHUD::dialog(const std::string& title, const std::string& body, const Choices& choices) {
    // NORMAL_PANEL gives the horizontal place and the width; arrange() replaces the top and the
    // height, as it does the zero heights below.
    auto* p = _open_overlay()->add<DialogPanel>(NORMAL_PANEL, box(theme::PANEL));
    p->set_name("dialog");
    _title(p, title);
    const double w = p->rect().w - 48;
    p->body_box = p->add<engine::ScrollBox>(Rect{24, DIALOG_BODY_TOP, w, 0});
    p->body_box->set_name("dialog_body");
    // Room on the right for the scroll bar.
    p->body = paragraph(body, {0, 0, w - 14, 0}, DIALOG_TEXT_SIZE, p->body_box);
    for (const auto& [caption, id] : choices) {
        std::string chosen = id;
        // Close first, so an action that opens another panel shows it.
        p->choices.push_back(button(
            caption, {24, 0, w, CHOICE_HEIGHT},
            [this, chosen] {
                close_panel();
                action.emit(chosen);
            },
            p));
    }
    // Laid out at once, with the canvas of the last frame when there was one; every frame
    // lays it out again.
    p->arrange(measure_);
}

// ---- toast ----

void CityHUD::toast(const std::string& message) {
    // A new message replaces the old one and gets the full time again. There is no canvas here to
    // measure with, so layout() resizes the box.
    hint->text = message;
    toast_seconds = TOAST_SECONDS;
    toast_panel->set_visible(!message.empty());
    toast_dirty_ = true;
}

void CityHUD::keep_toast_on_top() {
    root->raise_child(toast_host_);
}

const std::string& CityHUD::toast_text() const {
    return hint->text;
}

void CityHUD::process(double delta) {
    if (toast_seconds <= 0.0 && hint->text.empty()) return;
    toast_seconds -= delta;
    if (toast_seconds <= 0.0) {
        toast_seconds = 0.0;
        hint->text.clear();
        toast_panel->set_visible(false);
    }
}

void CityHUD::pin(Control* c, Edge edge) {
    // The home is stored unshifted and the current shift added at once, so a control pinned after
    // the first layout also lands in line. The list keeps raw pointers: a pinned control must live
    // as long as it is listed.
    pinned_.push_back({c, c->rect().position(), edge});
    c->set_position(c->rect().position() +
                    Vec2{edge == Edge::left ? left_shift_ : right_shift_, 0});
}

void CityHUD::_place_pinned() {
    // Starting from the home each time keeps repeated shifts from adding up.
    for (const Pinned& p : pinned_)
        p.control->set_position(p.home +
                                Vec2{p.edge == Edge::left ? left_shift_ : right_shift_, 0});
    stick.center = stick_home_ + Vec2{left_shift_, 0};
    brake.area.x = brake_home_.x + right_shift_;
}

void CityHUD::layout(const engine::Canvas& c) {
    // Kept for dialogs opened between frames, so the canvas must outlive this call.
    measure_ = &c;
    const Rect& screen = c.screen();
    // How far the real screen edges lie from those of the 1280-wide canvas: a screen from -80 to
    // 1360 gives -80 and 80, which moves the pinned controls outward on both sides.
    const double left = screen.x - CANVAS.x, right = screen.right() - CANVAS.right();
    if (left != left_shift_ || right != right_shift_) {
        left_shift_ = left;
        right_shift_ = right;
        _place_pinned();
    }
    // Scenes and the wash game are put under root after it: the toast stays over them all.
    if (root->children().back().get() != toast_host_) root->raise_child(toast_host_);
    if (toast_dirty_) {
        toast_dirty_ = false;
        // The 20 is the text's margin of 10 above and below. The bottom stays fixed, so a taller
        // toast grows upward.
        double h = c.measure_text(hint->text, hint->size, TOAST_WRAP).y + 20.0;
        h = std::clamp(h, TOAST_MIN_HEIGHT, TOAST_MAX_HEIGHT);
        toast_panel->set_rect({(1280 - TOAST_WIDTH) / 2, TOAST_BOTTOM - h, TOAST_WIDTH, h});
        hint->set_rect({16, 10, TOAST_WRAP, h - 20});
    }
    // update() assigns the text on each call; comparing it with the last fitted one avoids
    // measuring the same text again.
    if (quest->text != quest_fitted_) {
        quest_fitted_ = quest->text;
        // One line at least, so the panel keeps its place while there is no objective.
        const double line = c.measure_text("目", quest->size).y;
        // From one to four lines: three lines of 30 give 90 and a panel of 106.
        const double h = std::clamp(quest->content_height(c), line, 4 * line);
        quest->set_size({quest->rect().w, h});
        quest_panel->set_size({quest_panel->rect().w, h + 16});
    }
}

void CityHUD::screen_cover(const engine::Canvas& c, std::vector<Rect>& out) {
    out.clear();
    if (!root->visible()) return;
    // Laying out first makes the rects below match this canvas's screen edges and the current
    // texts.
    layout(c);
    const std::function<void(const Control&)> add = [&](const Control& parent) {
        for (const auto& child : parent.children()) {
            if (!child->visible()) continue;
            const Rect r = child->global_rect();
            if (r.w >= CANVAS.w && r.h >= CANVAS.h)
                add(*child);  // a layer: what it holds covers, not the layer
            else if (r.w > 0 && r.h > 0)
                out.push_back(r);
        }
    };
    add(*root);
    // The stick and the brake are not in the control tree, so the walk above misses them.
    if (stick.active) {
        const double r = stick.radius + 9.0;  // its ring as drawn
        out.push_back({stick.center.x - r, stick.center.y - r, 2 * r, 2 * r});
    }
    if (brake.visible) out.push_back(brake.area);
}

// ---- every frame ----

std::string CityHUD::status_text(const CityEconomy& e, Vec2 pos, bool inside) {
    std::string where =
        inside ? "面馆"
               : std::string(district_tables::DISTRICTS[district_tables::district_at(pos)].name);
    // The temporary strings behind c_str() live until the whole expression ends. Truncation shows
    // an energy of 79.9 as 79.
    return strf("第%lld天 %s   %s   体力%d  饱食%d\n%s · %s", static_cast<long long>(e.day),
                e.clock_text().c_str(), CityEconomy::money(e.cash).c_str(),
                static_cast<int>(std::trunc(e.energy)),
                static_cast<int>(std::trunc(e.supplies.satiety)), where.c_str(),
                e.debt_plan.brief(e).c_str());
}

// Warns on arrears, on satiety below 20, and, while there is debt and an upcoming payment, when
// that is less than 240 minutes away. A due time of 3000 warns from just after 2760; one already
// past gives a negative difference and warns too.
bool CityHUD::status_warning(const CityEconomy& e) {
    if (e.debt_plan.arrears > 0) return true;
    if (e.debt > 0 && e.debt_plan.upcoming(e) > 0 &&
        static_cast<double>(e.debt_plan.next_due) - e.total_minutes() < 240.0)
        return true;
    return e.supplies.satiety < 20.0;
}

void CityHUD::update(const CityEconomy& e, const std::string& objective, const std::string& context,
                     Vec2 pos, bool inside) {
    stats->text = status_text(e, pos, inside);
    stats->color = status_warning(e) ? theme::WARN : theme::CREAM;
    quest->text = objective;
    interact->caption = context.empty() ? "靠近地点交互" : context;
    // Both conditions are needed: a panel can be open while a place is in reach.
    interact->set_disabled(context.empty() || panel_open);
    stick.active = !panel_open;
    // The mini-map draws from these every frame.
    player_position = pos;
    indoors = inside;
}

void CityHUD::driving_ui(bool value, double fuel) {
    brake.visible = value;
    // The brake becomes active again here after a panel closes, provided the player is still
    // driving.
    brake.active = value && !panel_open;
    dispatch->set_visible(value);
    dispatch->set_disabled(panel_open);
    car_status->text =
        value ? strf("油量 %d%%\n松手自动刹车", static_cast<int>(std::trunc(fuel))) : std::string();
    car_plate->set_visible(!car_status->text.empty());
}

std::string CityHUD::careful_caption(bool enabled, bool driving) {
    return std::string(driving ? "平稳慢行" : "护汤慢走") + (enabled ? "：开" : "：关");
}

void CityHUD::careful_ui(bool available, bool enabled, bool driving) {
    careful->set_visible(available);
    careful->set_disabled(panel_open);
    careful->caption = careful_caption(enabled, driving);
}

Vec2 CityHUD::minimap_point(Vec2 world) {
    // The share of the world's size times the map's size, plus the inset: the world's centre lands
    // at the inset plus half the map. Nothing is clamped, so a point outside the world falls
    // outside the map.
    return {MINIMAP_INSET + world.x / city_places::SIZE.x * MINIMAP_SIZE.x,
            MINIMAP_INSET + world.y / city_places::SIZE.y * MINIMAP_SIZE.y};
}
