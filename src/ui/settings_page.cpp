/*
 * Builds the settings page from scratch whenever something on it changes: a button writes a
 * setting or calls a hook, then calls open(), which puts up a new panel showing the new values.
 * What has to outlast a rebuild, namely the awaited action, its slot and the message line, is kept
 * in members and not in the controls. Changing a key takes two steps: a slot button starts the
 * wait, and the next key goes through key_pressed(), which ends the wait or, after a refusal,
 * keeps it going.
 */
#include "ui/settings_page.h"

#include <SDL_keyboard.h>

#include <algorithm>

#include "core/strf.h"
#include "engine/input.h"
#include "ui/hud.h"
#include "ui/theme.h"

using engine::Button;
using engine::Control;

namespace {

// The volumes and switches on the left, the keys on the right.
constexpr double LEFT_X = 24.0;
constexpr double RIGHT_X = 600.0;
constexpr double ROW_H = 48.0;
constexpr double KEYS_TOP = 136.0;
constexpr double SLOT_X = 700.0;
constexpr double SLOT_W = 190.0;

// Goes to the next multiple of the step below v. Adding VOLUME_STEP - 1 first rounds up, so a
// value between two steps lands just under itself and does not skip a step. With a step of 10, 45
// becomes 40 and 40 becomes 30; 0 gives -10, which the clamp lifts back to 0.
int step_down(int v) {
    return std::clamp(
        ((v + engine::Settings::VOLUME_STEP - 1) / engine::Settings::VOLUME_STEP - 1) *
            engine::Settings::VOLUME_STEP,
        0, 100);
}

// The division drops the remainder before one step is added: with a step of 10, both 40 and 45
// become 50, and 100 gives 110, which the clamp cuts to 100.
int step_up(int v) {
    return std::clamp((v / engine::Settings::VOLUME_STEP + 1) * engine::Settings::VOLUME_STEP, 0,
                      100);
}

}  // namespace

CitySettingsPage::CitySettingsPage(CityHUD& hud, engine::Settings& settings, Hooks hooks)
    : hud_(hud), settings_(settings), hooks_(std::move(hooks)) {}

const char* CitySettingsPage::title_of(const std::string& action) {
    for (const Action& a : ACTIONS)
        if (action == a.name) return a.title;
    // Reached for an action name that is not in ACTIONS, so a message can still be put together.
    return "其他操作";
}

std::string CitySettingsPage::key_label(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_UNKNOWN:
            return "—";
        case SDL_SCANCODE_LEFT:
            return "←";
        case SDL_SCANCODE_RIGHT:
            return "→";
        case SDL_SCANCODE_UP:
            return "↑";
        case SDL_SCANCODE_DOWN:
            return "↓";
        case SDL_SCANCODE_SPACE:
            return "空格";
        case SDL_SCANCODE_ESCAPE:
            return "Esc";
        case SDL_SCANCODE_RETURN:
            return "回车";
        default: {
            // The character the keyboard's layout puts there, as the player sees it.
            std::string name = engine::Input::key_name(key);
            // A key without a character name falls back to SDL's own name for its position on the
            // keyboard.
            return name.empty() ? SDL_GetScancodeName(key) : name;
        }
    }
}

// The overlay is only compared, never followed, so a pointer left from a closed page does no harm.
// Once another page has set its own overlay in the HUD, this one counts as closed even though a
// panel is open.
bool CitySettingsPage::is_open() const {
    return overlay_ != nullptr && hud_.panel_open && hud_.overlay == overlay_;
}

void CitySettingsPage::changed() {
    if (hooks_.changed) hooks_.changed();
}

void CitySettingsPage::open() {
    // Only a fresh opening drops the wait and the message; a rebuild keeps both, or pressing a
    // slot button would cancel its own request. The test has to come before base_panel(), while
    // the HUD still holds the previous overlay.
    if (!is_open()) {
        waiting_ = -1;
        message_.clear();
    }
    engine::Panel* p = hud_.base_panel("设置", true);
    // Read after base_panel(), so that is_open() compares against the panel just built.
    overlay_ = hud_.overlay;
    p->set_name("settings_page");

    CityHUD::text("声音", {LEFT_X, 90}, 26, p);
    volume_row(p, 132, "音乐", settings_.music);
    volume_row(p, 196, "音效", settings_.effects);
    volume_row(p, 260, "环境音", settings_.ambient);

    const bool reduced = hooks_.reduced_motion && hooks_.reduced_motion();
    CityHUD::text("画面", {LEFT_X, 332}, 26, p);
    CityHUD::button(
        std::string("减少动态：") + (reduced ? "开" : "关"), {LEFT_X, 374, 250, 60},
        [this, reduced] {
            // Sets the opposite of the value shown when the page was built. Without the hooks the
            // button reads as off and pressing it only rebuilds the page.
            if (hooks_.set_reduced_motion) hooks_.set_reduced_motion(!reduced);
            open();
        },
        p);
    CityHUD::paragraph("过场只显示一张静止画面。", {LEFT_X + 266, 378, 290, 56}, 20, p)->color =
        theme::DIM_TEXT;
    CityHUD::button(
        std::string("全屏：") + (settings_.fullscreen ? "开" : "关"), {LEFT_X, 446, 250, 60},
        [this] {
            settings_.fullscreen = !settings_.fullscreen;
            changed();
            open();
        },
        p);
    CityHUD::paragraph("也可以随时按 F11 切换。", {LEFT_X + 266, 450, 290, 56}, 20, p)->color =
        theme::DIM_TEXT;
    if (unsaved)
        CityHUD::paragraph("设置文件无法读取，已保留原文件：这次的更改只在本次游戏中有效。",
                           {LEFT_X, 530, 540, 70}, 20, p)
            ->color = theme::WARN;

    key_rows(p);
}

void CitySettingsPage::volume_row(Control* p, double y, const char* title, int& value) {
    CityHUD::text(title, {LEFT_X, y + 10}, 24, p);
    // The handler copies this pointer and so writes the setting itself; copying value would change
    // only a private number. The settings must therefore outlive the page's buttons.
    int* field = &value;
    Button* down = CityHUD::button(
        "−", {LEFT_X + 110, y, 60, 52},
        [this, field] {
            *field = step_down(*field);
            changed();
            open();
        },
        p);
    down->set_disabled(value <= 0);
    auto* bar = p->add<engine::ProgressBar>(Rect{LEFT_X + 186, y + 19, 220, 14});
    bar->set_value(value / 100.0);
    Button* up = CityHUD::button(
        "+", {LEFT_X + 422, y, 60, 52},
        [this, field] {
            *field = step_up(*field);
            changed();
            open();
        },
        p);
    up->set_disabled(value >= 100);
    CityHUD::text(strf("%d", value), {LEFT_X + 498, y + 10}, 24, p);
}

void CitySettingsPage::key_rows(Control* p) {
    CityHUD::text("按键", {RIGHT_X, 90}, 26, p);
    CityHUD::text("手柄按键见“帮助”", {RIGHT_X + 100, 96}, 20, p)->color = theme::DIM_TEXT;
    for (size_t i = 0; i < ACTIONS.size(); ++i) {
        const Action& a = ACTIONS[i];
        const double y = KEYS_TOP + ROW_H * static_cast<double>(i);
        CityHUD::text(a.title, {RIGHT_X, y + 8}, 22, p);
        const auto& keys = settings_.keys[a.name];
        for (size_t slot = 0; slot < engine::Settings::MAX_KEYS; ++slot) {
            // Both the action and the slot must match, so a single button shows the prompt. The
            // other slots show their key, or a dash when the action has fewer keys than slots.
            const bool asked = waiting_ == static_cast<int>(i) && slot_ == slot;
            std::string caption = asked                ? "按下新键…"
                                  : slot < keys.size() ? key_label(keys[slot])
                                                       : "—";
            Button* b = CityHUD::button(
                caption, {SLOT_X + (SLOT_W + 12) * static_cast<double>(slot), y, SLOT_W, 42},
                [this, i, slot] {
                    // The index and the slot are stored before open(), since the rebuild reads
                    // them to draw the prompt. From here on waiting() is true and key_pressed()
                    // takes the next key.
                    waiting_ = static_cast<int>(i);
                    slot_ = slot;
                    message_ = strf("请按下“%s”的新按键，Esc 取消。", ACTIONS[i].title);
                    open();
                },
                p);
            b->font_size = 21;
        }
    }
    // Follows the number of actions: with eight rows it is 136 + 8 * 48 = 520, which puts the
    // message at 524 and the reset button at 564.
    const double below = KEYS_TOP + ROW_H * static_cast<double>(ACTIONS.size());
    auto* line = CityHUD::paragraph(message_, {RIGHT_X, below + 4, 536, 30}, 20, p);
    line->color = theme::WARN;
    CityHUD::button(
        "恢复默认按键", {RIGHT_X, below + 44, 240, 56},
        [this] {
            // Ends a wait in progress, so that the next key is not taken as a binding after the
            // reset.
            waiting_ = -1;
            if (hooks_.reset_keys) hooks_.reset_keys();
            message_ = "按键已恢复默认。";
            open();
        },
        p);
}

// Takes a key only during a wait; otherwise it returns false and changes nothing. A refusal
// returns early with waiting_ untouched, while Esc and a successful binding run on to the end,
// where the wait is cleared before the page is rebuilt.
bool CitySettingsPage::key_pressed(SDL_Scancode key) {
    if (!waiting()) return false;
    const Action& a = ACTIONS[static_cast<size_t>(waiting_)];
    // Tested before bindable(), so Esc gives up the wait and never reaches rebind().
    if (key == SDL_SCANCODE_ESCAPE) {
        message_ = "没有改动按键。";
    } else if (!engine::Settings::bindable(key)) {
        message_ = strf("“%s”留给截图、全屏或系统，请换一个键。", key_label(key).c_str());
        open();
        return true;
    } else {
        // An empty result means the key was bound; otherwise it is the name of the action that
        // already has the key, which title_of() turns into the caption the player knows.
        std::string other = settings_.rebind(a.name, slot_, key);
        if (!other.empty()) {
            // Refused: the page keeps waiting for another key.
            message_ =
                strf("“%s”已用于“%s”，请换一个键。", key_label(key).c_str(), title_of(other));
            open();
            return true;
        }
        message_ = strf("“%s”改为 %s。", a.title, key_label(key).c_str());
        changed();
    }
    waiting_ = -1;
    open();
    return true;
}
