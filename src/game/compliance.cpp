/*
 * Keeps the game shut until the sign-in service allows play, and shows the screen that says why.
 * Button presses start requests on the bridge, its events go into the compliance state, and _sync
 * then compares that state with the gate and opens or closes the game. Closing saves, stops the
 * player and suspends the game; opening undoes the lock and offers the intro. The screen is
 * rebuilt from the state each time, so a change to the state, the menu or the note shows only
 * after a redraw.
 */
#include "game/compliance.h"

#include "engine/controls.h"
#include "engine/plugins.h"
#include "ui/gate_screen.h"
#include "ui/hud.h"
#include "world/player.h"

namespace {

// As long as the HUD's toast stays.
constexpr double NOTE_SECONDS = 7.0;

constexpr const char* PENDING_BODY =
    "认证期间游戏已暂停。\n\n"
    "请在 TapTap 提供的页面完成操作。取消登录或认证不会删除你的游戏存档。";

// A code without a case still gets a general sentence, so the restricted page always gives some
// reason.
std::string restricted_reason(int64_t code) {
    switch (code) {
        case 1030:
            return "当前不在允许游玩的时段。";
        case 1050:
            return "本次可玩时长已用完。";
        case 1100:
            return "当前账号不符合本游戏的年龄要求。";
        default:
            return "暂时不能进入游戏。";
    }
}

}  // namespace

CityCompliance::CityCompliance(GameState& state_of_game, const Parts& parts, Saver& saver,
                               Root root)
    : game_state(state_of_game),
      app_(parts.app),
      player_(parts.player),
      hud_(parts.hud),
      saver_(saver),
      hooks_(std::move(root)) {}

CityCompliance::~CityCompliance() {
    // The plugin outlives the game; no event may reach a gate that is gone.
    if (bridge != nullptr && connection_ != 0)
        bridge->compliance_event.signal.disconnect(connection_);
    // The screen hangs in the app's top layer and its buttons hold a pointer to this object, so it
    // must not stay up after the gate is gone.
    _remove_surface();
}

void CityCompliance::setup() {
    engine::App& app = app_;
    // The result is null when the plugin is absent or of another type. The rest of the code allows
    // for that, and the gate then counts as not configured.
    bridge = dynamic_cast<engine::TapComplianceBridge*>(
        app.find_plugin(engine::TapComplianceBridge::NAME));
    if (bridge != nullptr)
        connection_ = bridge->compliance_event.signal.connect(
            [this](const std::string& kind, const std::string& id, int64_t code) {
                _on_event(kind, id, code);
            });
    bool configured = bridge != nullptr && bridge->isConfigured();
    bool accepted = configured && bridge->hasConsent();
    state.configure(app.platform().os_name() == "Android", configured, accepted);
    if (!applies()) return;
    _sync();
    // A player who agreed before is verified at once, without a tap.
    if (accepted) begin(false);
}

void CityCompliance::begin(bool accept) {
    if (bridge == nullptr || !state.configured) return;
    if (accept) state.consent = true;
    // An empty id means that no request may start now. Otherwise the id goes to the bridge and
    // comes back with its events, which lets receive tell this request from an earlier one. _sync
    // runs before the bridge is called, so the waiting page is already up when the first event
    // arrives.
    std::string id = state.begin();
    if (id.empty()) return;
    _sync();
    bridge->begin(id, accept);
}

void CityCompliance::_on_event(const std::string& kind, const std::string& id, int64_t code) {
    if (!state.receive(kind, id, code)) return;  // an earlier request's, or none runs
    // If the flag stayed set, a later allowed result would bring up the account page and not the
    // game, because _sync opens the game only with the menu closed.
    if (kind == "result" && code != CityComplianceState::CODE_ALLOWED) menu_open = false;
    // The service says the agreement is gone.
    if (code == -2 || code == -3) state.revoke();
    _sync();
}

// Setting menu_open makes _sync close the game although play is allowed. That is why the root's
// actions test locked as well as can_play().
void CityCompliance::open_account() {
    if (!applies() || !state.can_play()) return;
    menu_open = true;
    _sync();
}

// Without revoke this only switches accounts: the state is reset and the game stays running behind
// the gate. With revoke the withdrawal must be saved here and then stored by the bridge, if there
// is one, before the app quits. If either step fails, the state is marked and the page offers the
// retry.
void CityCompliance::logout(bool revoke) {
    menu_open = false;
    if (revoke) {
        state.revoke();
        // Advert consent goes with it; the advert service hears at the next start.
        game_state.rewards.consent = false;
        save_ok = saver_.save_now();
        if (!save_ok) {
            state.withdrawal_failed();
            _sync();
            return;
        }
    } else {
        state.logout();
    }
    if (bridge != nullptr) {
        bool stored = bridge->logout(revoke);
        // The bridge's answer counts only for a withdrawal; a plain switch of account goes on
        // either way.
        if (revoke && !stored) {
            state.withdrawal_failed();
            _sync();
            return;
        }
    }
    _sync();
    if (revoke) _quit();
}

// While the gate is up, Back is used up here even when it does nothing, so it cannot reach the
// game behind. Only the account page closes on it.
bool CityCompliance::back() {
    if (!up()) return false;
    if (menu_open) {
        menu_open = false;
        _sync();
    }
    return true;
}

bool CityCompliance::unhandled_input(const engine::InputEvent& e) {
    if (!e.is_key() || !e.key.pressed()) return false;
    if (!app_.input().is_action_pressed(e, "back")) return false;
    return back();
}

// Every change of state ends here, and repeated calls are expected. The game is closed only on the
// step from open to locked, so a second event redraws the page without saving or suspending again.
void CityCompliance::_sync() {
    if (!applies()) return;
    if (state.can_play() && !menu_open) {
        _open_game();
        return;
    }
    if (!locked) _close_game();
    _draw();
}

void CityCompliance::_open_game() {
    // Already open: a repeated verdict must not reopen the intro over a panel.
    if (!locked && surface == nullptr) return;
    _remove_surface();
    hooks_.suspend(false);
    hud_.root->set_visible(true);
    player_.locked = true;  // the root's next frame decides
    locked = false;
    // Comes last, when the HUD is visible and locked is cleared, so the dialog opens on a game
    // that is already back.
    hooks_.show_intro();
}

void CityCompliance::_close_game() {
    // Saved before anything is reset. The result is kept because the restricted page tells the
    // player whether the progress was written.
    save_ok = saver_.save_now();
    hud_.close_panel();
    // The stick and brake are reset along with the player's speed, so that input held when the
    // gate closed does not move the player once it opens.
    hud_.stick.reset();
    hud_.brake.reset();
    hud_.root->set_visible(false);
    player_.velocity = {};
    player_.car_speed = 0.0;
    player_.direction = {};
    player_.locked = true;
    hooks_.suspend(true);
    locked = true;
}

void CityCompliance::_remove_surface() {
    if (surface == nullptr) return;
    surface->remove_from_parent();
    // A null surface is how the other methods know that no screen is up, so it must be cleared
    // together with the removal.
    surface = nullptr;
}

void CityCompliance::_read_policy() {
    if (bridge == nullptr) return;
    std::string url = bridge->privacyUrl();
    // Only a secure address goes to the browser; the toast tells where it leads either way,
    // so a player whose browser does not come up can still type it.
    if (url.rfind("https://", 0) != 0)
        note = "隐私政策地址不是安全链接，没有打开。";
    else if (app_.platform().open_url(url))
        note = "已在浏览器打开：" + url;
    else
        note = "无法打开浏览器，隐私政策地址：" + url;
    // Each press starts the seven seconds anew, and process counts them down.
    note_seconds = NOTE_SECONDS;
    if (surface != nullptr) _draw();
}

void CityCompliance::process(double delta) {
    if (note_seconds <= 0.0) return;
    note_seconds -= delta;
    if (note_seconds > 0.0) return;
    note_seconds = 0.0;
    note.clear();
    // The page holds the note it was built with, so clearing the text needs a redraw to take it
    // off the screen.
    if (surface != nullptr) _draw();
}

void CityCompliance::_quit() {
    saver_.save_now();
    app_.quit();
}

void CityCompliance::_draw() {
    _remove_surface();
    CityGateScreen::Page page;
    page.policy_enabled = bridge != nullptr && !bridge->privacyUrl().empty();
    page.read_policy = [this] { _read_policy(); };
    auto quit = [this] { _quit(); };
    auto sign_in = [this] { begin(false); };
    auto switch_account = [this] { logout(false); };
    const std::string& phase = state.phase;

    // The first matching branch wins, so the order counts. can_play() is asked again because the
    // permission may have ended while the account page was open.
    if (menu_open && state.can_play()) {
        page.heading = "账号与隐私";
        page.body =
            "当前已通过本次认证。\n\n"
            "进度保存在此设备。切换账号后需要重新认证。\n"
            "撤回同意后将停止进入游戏，并退出当前游戏账号。";
        page.buttons = {{"返回街区",
                         [this] {
                             menu_open = false;
                             _sync();
                         }},
                        {"切换游戏账号", switch_account},
                        {"撤回同意并退出", [this] { logout(true); }}};
    } else if (phase == "unconfigured") {
        page.heading = "认证服务尚未配置";
        page.body =
            "当前安装包用于接入验证，暂不能开始游戏。\n\n"
            "请等待开发者完成配置后的版本。";
        page.buttons = {{"退出游戏", quit}};
    } else if (phase == "consent") {
        page.heading = "进入街区前";
        page.body =
            "请先阅读本游戏隐私政策。\n"
            "同意后启用 TapTap 登录、实名认证与防沉迷，使用账号标识完成核验。\n"
            "姓名和身份证信息由认证服务处理。\n"
            "广告会另行征求同意。";
        page.buttons = {{"同意并继续", [this] { begin(true); }}, {"不同意，退出游戏", quit}};
    } else if (state.pending()) {
        // Any pending phase other than these two shows the verifying heading.
        page.heading = phase == "initializing" ? "正在连接认证服务…"
                       : phase == "login"      ? "请完成 TapTap 登录"
                                               : "正在核验可玩状态…";
        page.body = PENDING_BODY;
        page.buttons = {{"取消并返回", switch_account}, {"保存并退出", quit}};
    } else if (phase == "restricted") {
        page.heading = "暂时不能进入游戏";
        page.body = restricted_reason(state.code) +
                    (save_ok ? "\n\n进度已保存。" : "\n\n存档写入失败，原有文件已保留。") +
                    "\n请按认证服务的提示安排游戏时间。";
        page.buttons = {{"重新核验", sign_in}, {"切换账号", switch_account}, {"保存并退出", quit}};
    } else if (phase == "error" && state.code == CityComplianceState::CODE_WITHDRAW_FAILED) {
        page.heading = "认证未完成";
        page.body =
            "未能保存撤回同意的选择。\n"
            "请重试，保存成功后会退出游戏。\n\n"
            "本次游戏已暂停，暂不会恢复认证。";
        page.buttons = {{"重试撤回并退出", [this] { logout(true); }}};
    } else if (phase == "error") {
        page.heading = "认证未完成";
        page.body =
            "暂时无法确认可玩状态，请检查网络后重试。\n"
            "若持续失败，请联系开发者核对配置。\n\n"
            "在认证通过前，游戏保持暂停。";
        page.buttons = {
            {"TapTap 登录与认证", sign_in}, {"切换账号", switch_account}, {"保存并退出", quit}};
    } else {  // "ready"
        page.heading = "先登录，再出发";
        page.body =
            "使用 TapTap 账号登录并完成实名认证后，才能进入街区。\n\n"
            "可玩时间由认证服务判定。游戏进度保存在此设备，切换账号不会清空本地进度。";
        page.buttons = {
            {"TapTap 登录与认证", sign_in}, {"切换账号", switch_account}, {"保存并退出", quit}};
    }
    page.note = note;
    surface = CityGateScreen::build(app_.top_layer().root(), page, app_.canvas());
}
