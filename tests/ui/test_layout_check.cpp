/*
 * Runs layout_check over small screens built in memory and compares its reports with the fault
 * planted in each. The first test lets a builder fill a panel, then expects either an empty report
 * or a single entry containing a given phrase. The second places one button on screens of two
 * shapes, with or without a veil around it, and asks whether it is reported as sticking out. Both
 * build a new screen per case, so no control is left over from the case before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/hud.h"
#include "ui/layout_check.h"
#include "ui/theme.h"

using engine::Control;

// The check itself: each kind of fault is found, and a screen without one passes.
TEST(LayoutCheck, FindsEachKindOfFaultAndPassesACleanPanel) {
    struct Case {
        const char* name;
        std::function<void(Control&)> build;
        const char* found;  // a piece of the one report, or "" for none
    };
    // A faulty case has to break one rule and no other, because the loop below demands exactly one
    // report. Keep the rest of its geometry within the 440 by 640 panel when adding a case.
    const Case cases[] = {
        {"clean",
         [](Control& p) {
             CityHUD::text("核对交易", {24, 18}, 32, &p);
             CityHUD::button("关闭", {300, 16, 110, 54}, {}, &p);
         },
         ""},
        {"caption wider than its button",
         [](Control& p) {
             CityHUD::button("暂时无法买入", {24, 100, 120, 54}, {}, &p);
         },
         "caption needs"},
        {"paragraph taller than its rect",
         [](Control& p) {
             CityHUD::paragraph(
                 "预留500元生活费后，最多可买 41 股。当前休市，工作日09:00—15:00可交易。",
                 {24, 100, 200, 40}, 22, &p);
         },
         "text needs"},
        {"label out of the panel",
         [](Control& p) {
             // A label is given a position but no width, so the text alone decides how far it runs
             // past the panel's 440.
             CityHUD::text("净资产 ¥99999999.99   工作收入 ¥99999999.99", {24, 100}, 24, &p);
         },
         "sticks out of"},
        {"overlapping buttons",
         [](Control& p) {
             // The first button covers x 24 to 224 and the second starts at 200, so they share 24
             // units. The second ends at 400, inside the panel, which keeps this to one report.
             CityHUD::button("再想想", {24, 200, 200, 70}, {}, &p);
             CityHUD::button("确认买入", {200, 200, 200, 70}, {}, &p);
         },
         "overlaps"},
        {"text on a backdrop panel",
         [](Control& p) {
             // The label is a sibling of this panel, not its child, and lies on top of it. That
             // must not count as an overlap.
             auto* card = CityHUD::panel({24, 100, 300, 120}, theme::PANEL_SOFT, &p);
             (void)card;
             CityHUD::text("星火科技", {40, 110}, 24, &p);
         },
         ""},
        {"content below a scroll box's edge scrolls",
         [](Control& p) {
             auto* box = p.add<engine::ScrollBox>(Rect{24, 100, 400, 100});
             // The height of 0 is a placeholder: auto_size lets the text set it. Whatever falls
             // below the box's 100 can be scrolled to, so it is no fault.
             auto* body = CityHUD::paragraph(std::string(40, 'x') + "……" + std::string(200, 'y'),
                                             {0, 0, 380, 0}, 22, box);
             body->auto_size = true;
         },
         ""},
        {"a line starting with the middle dot of a list",
         [](Control& p) {
             CityHUD::text("青石老街\n· 还款 ¥1000", {24, 100}, 24, &p);
         },
         "a line starts with a mark"},
        {"a line ending with an opening mark",
         [](Control& p) {
             CityHUD::text("营业时间（\n工作日）", {24, 100}, 24, &p);
         },
         "ends with an opening mark"},
        {"a dialog with room to spare below its choice",
         [](Control& p) {
             // The button ends at 170 of 600, leaving 430 empty. The name set below matters: the
             // unnamed panel of the clean case has even more room and is not reported.
             auto* d = p.add<engine::Panel>(Rect{10, 10, 400, 600}, CityHUD::box(theme::PANEL));
             d->set_name("dialog");
             CityHUD::button("好的", {24, 100, 352, 70}, {}, d);
         },
         "empty below its content"},
        {"a dialog's text box taller than its text",
         [](Control& p) {
             auto* d = p.add<engine::Panel>(Rect{10, 10, 400, 400}, CityHUD::box(theme::PANEL));
             d->set_name("dialog");
             // One line of size 25 stands in a box 200 high. The button below ends at 376 of 400,
             // so the dialog itself is not reported as too empty.
             auto* box = d->add<engine::ScrollBox>(Rect{24, 90, 352, 200});
             box->set_name("dialog_body");
             CityHUD::paragraph("进度会保存。", {0, 0, 338, 0}, 25, box)->auto_size = true;
             CityHUD::button("好的", {24, 306, 352, 70}, {}, d);
         },
         "taller than its text"},
        {"hidden controls are not looked at",
         [](Control& p) {
             // At 40 by 20 the button is far too small for its caption, so a check that looked at
             // hidden controls would report it.
             CityHUD::button("出租车接单", {24, 100, 40, 20}, {}, &p)->set_visible(false);
         },
         ""},
    };
    for (const Case& c : cases) {
        Control screen(Rect(0, 0, 1280, 720));
        auto* panel =
            screen.add<engine::Panel>(Rect(275, 40, 440, 640), CityHUD::box(theme::PANEL));
        c.build(*panel);
        std::vector<std::string> found = layout_check::problems(screen);
        if (std::string(c.found).empty()) {
            EXPECT_TRUE(found.empty()) << c.name << ": " << (found.empty() ? "" : found.front());
        } else {
            // Asserted rather than expected, since front() below needs an entry to read.
            ASSERT_EQ(found.size(), 1u) << c.name;
            EXPECT_NE(found.front().find(c.found), std::string::npos)
                << c.name << ": " << found.front();
        }
    }
}

// On a 20:9 screen the HUD's root may hold controls on the sides beyond the canvas, within the
// screen; a veil keeps what it holds on the canvas.
TEST(LayoutCheck, TheHudsRootKeepsToTheScreenAVeilToTheCanvas) {
    struct Case {
        const char* name;
        int w, h;
        bool veiled;
        double x;     // of a button 104 wide
        bool sticks;  // reported as sticking out
    };
    // At 1080 high the scale is 1080 / 720 = 1.5, so a width of 2400 gives 1600 units: the
    // canvas's 1280 and 160 on either side. The screen then spans -160 to 1440. A button at 1296
    // ends at 1400 and fits, one at 1400 ends at 1504 and does not. A 1280 by 720 screen has no
    // room at the sides.
    const Case cases[] = {
        {"beside the canvas on a wide screen", 2400, 1080, false, 1296, false},
        {"past the wide screen's edge", 2400, 1080, false, 1400, true},
        {"left of the canvas on a wide screen", 2400, 1080, false, -144, false},
        {"beside the canvas on a 16:9 screen", 1280, 720, false, 1296, true},
        {"beside the canvas under a veil", 2400, 1080, true, 1296, true},
    };
    for (const Case& c : cases) {
        engine::RecordingCanvas k;
        // The font and the frame size must be set before problems() is called, which takes its
        // measurements from this canvas.
        k.set_font(layout_check::measuring_canvas().font());
        k.begin_frame(c.w, c.h);
        Control screen(Rect(0, 0, 1280, 720));
        Control* parent = &screen;
        if (c.veiled) parent = screen.add<engine::Veil>();
        CityHUD::button("帮助", {c.x, 14, 104, 56}, {}, parent);
        const std::vector<std::string> found = layout_check::problems(screen, k);
        EXPECT_EQ(found.size(), c.sticks ? 1u : 0u) << c.name;
        if (c.sticks && !found.empty()) {
            EXPECT_NE(found.front().find("sticks out of"), std::string::npos) << c.name;
        }
    }
}
