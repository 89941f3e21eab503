#include "ui/hud.h"
#include "core/strf.h"

#include <algorithm>
#include <cmath>

#include "model/district_tables.h"
#include "model/economy.h"
#include "ui/theme.h"

using engine::Button;
using engine::Control;
using engine::Label;
using engine::MouseFilter;
using engine::Panel;
using engine::Paragraph;

namespace {

constexpr Rect CANVAS{0, 0, 1280, 720};

// The full-screen containers let presses through to what lies under them.
class PassThrough : public Control {
  public:
    explicit PassThrough(const Rect& r) : Control(r) { set_mouse_filter(MouseFilter::Ignore); }
};

}  // namespace

engine::BoxStyle CityHUD::box(Color color) {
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
    // A label grows with its text; the rect is only a hint for layout.
    auto* l = parent->add<Label>(value, Rect{pos.x, pos.y, 1200, font_size * 1.5}, font_size,
                                 theme::CREAM);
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
    if (callback) b->pressed.connect(std::move(callback));
    return b;
}

CityHUD::CityHUD(Control& root_parent) {
    root = root_parent.add<PassThrough>(CANVAS);
    root->set_name("hud");

    Panel* status = panel({16, 14, 560, 78}, theme::PANEL_SOFT, root);
    stats = text("", {14, 8}, 22, status);
    quest_panel = panel({16, 100, 560, 118}, theme::PANEL_SOFT, root);
    quest = paragraph("", {14, 8, 532, 104}, 22, quest_panel);
    quest_panel->set_visible(false);

    auto raise = [this](const char* id) { return [this, id] { action.emit(id); }; };
    button("手机", {1280 - 16 - 3 * 112, 14, 104, 56}, raise("phone"), root);
    button("目标", {1280 - 16 - 2 * 112, 14, 104, 56}, raise("goals"), root);
    button("帮助", {1280 - 16 - 112, 14, 104, 56}, raise("help"), root);
    button("背包", {1280 - 16 - 112, 78, 104, 56}, raise("pack"), root);
    car_status = text("", {1010, 352}, 22, root);
    interact = button("靠近地点交互", {1280 - 16 - 250, 524, 250, 84}, raise("interact"), root);
    interact->set_disabled(true);

    // The toast sits in a host of its own that is kept above every panel.
    toast_host_ = root->add<PassThrough>(CANVAS);
    toast_panel = toast_host_->add<Panel>(
        Rect{(1280 - TOAST_WIDTH) / 2, TOAST_BOTTOM - 58, TOAST_WIDTH, 58}, box(theme::PANEL));
    toast_panel->set_mouse_filter(MouseFilter::Ignore);
    hint = toast_panel->add<Paragraph>("", Rect{16, 10, TOAST_WRAP, 104}, 23.0, theme::CREAM);
    toast_panel->set_visible(false);
}

CityHUD::~CityHUD() {
    if (root != nullptr) root->remove_from_parent();
}

void CityHUD::close_panel() {
    if (overlay != nullptr) {
        overlay->remove_from_parent();
        overlay = nullptr;
    }
    panel_open = false;
    brake.reset();
    stick.reset();
    stick.active = true;
}

Panel* CityHUD::base_panel(const std::string& title, bool wide) {
    close_panel();
    panel_open = true;
    brake.reset();
    brake.active = false;
    stick.active = false;
    auto* veil = root->add<engine::Veil>(theme::VEIL);
    veil->set_rect(CANVAS);
    overlay = veil;
    Rect r = wide ? Rect{60, 30, 1160, 660} : Rect{(1280 - 730) / 2.0, 40, 730, 640};
    auto* p = veil->add<Panel>(r, box(theme::PANEL));
    text(title, {24, 18}, 32, p);
    button(
        "关闭", {r.w - 24 - 110, 16, 110, 54}, [this] { close_panel(); }, p);
    root->raise_child(toast_host_);
    return p;
}

void CityHUD::dialog(const std::string& title, const std::string& body, const Choices& choices) {
    Panel* p = base_panel(title);
    auto* scroll = p->add<engine::ScrollBox>(Rect{24, 90, 682, 350});
    paragraph(body, {0, 0, 670, 340}, 25, scroll);
    double y = 460;
    for (const auto& [caption, id] : choices) {
        std::string chosen = id;
        // Close first, so an action that opens another panel shows it.
        button(
            caption, {24, y, 682, 70},
            [this, chosen] {
                close_panel();
                action.emit(chosen);
            },
            p);
        y += 83;
    }
}

void CityHUD::toast(const std::string& message) {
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

void CityHUD::layout(const engine::Canvas& c) {
    if (!toast_dirty_) return;
    toast_dirty_ = false;
    double h = c.measure_text(hint->text, hint->size, TOAST_WRAP).y + 20.0;
    h = std::clamp(h, 58.0, 124.0);
    toast_panel->set_rect({(1280 - TOAST_WIDTH) / 2, TOAST_BOTTOM - h, TOAST_WIDTH, h});
    hint->set_rect({16, 10, TOAST_WRAP, h - 20});
}

std::string CityHUD::status_text(const CityEconomy& e, Vec2 pos, bool inside) {
    std::string where =
        inside ? "面馆" : std::string(district_map::DISTRICTS[district_map::district_at(pos)].name);
    return strf("第%lld天 %s   %s   体力%d  饱食%d\n%s · %s", static_cast<long long>(e.day),
                e.clock_text().c_str(), CityEconomy::money(e.cash).c_str(),
                static_cast<int>(std::trunc(e.energy)),
                static_cast<int>(std::trunc(e.supplies.satiety)), where.c_str(),
                e.debt_plan.brief(e).c_str());
}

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
    quest_panel->set_visible(!objective.empty());
    interact->caption = context.empty() ? "靠近地点交互" : context;
    interact->set_disabled(context.empty() || panel_open);
    stick.active = !panel_open;
    player_position = pos;
    indoors = inside;
}

void CityHUD::driving_ui(bool value, double fuel) {
    brake.visible = value;
    brake.active = value && !panel_open;
    car_status->text =
        value ? strf("油量 %d%%\n松手自动刹车", static_cast<int>(std::trunc(fuel))) : std::string();
}

void CityHUD::phone(const CityEconomy& e, const std::string& page) {
    (void)e, (void)page;
    base_panel("我的手机", true);
}

void CityHUD::confirm_trade(const CityEconomy& e, int index, bool buying) {
    (void)e, (void)index, (void)buying;
    base_panel("核对交易");
}

void CityHUD::confirm_order(const CityEconomy& e, const std::string& kind) {
    (void)e, (void)kind;
    base_panel("核对委托");
}

void CityHUD::careful_ui(bool available, bool enabled, bool driving) {
    (void)available, (void)enabled, (void)driving;
}
