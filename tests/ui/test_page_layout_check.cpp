/*
 * Builds one small page after another with a known fault and looks for a phrase in the rig's
 * joined layout report. The page without a fault must give an empty report, while for the others
 * it is enough that the phrase occurs somewhere, so further faults in the same page do not matter.
 */
#include <gtest/gtest.h>

#include "page_rig.h"

namespace {

class LayoutCheck : public PageRig {};

TEST_F(LayoutCheck, FindsEveryKindOfBrokenLayout) {
    struct Case {
        const char* what;
        void (*build)(engine::Control* p);
        const char* expected;  // a piece of the report; empty: clean
    };
    const Case cases[] = {
        {"clean",
         [](engine::Control* p) {
             CityHUD::text("现金", {0, 0}, 24, p);
             CityHUD::paragraph("一行字", {0, 40, 200, 40}, 20, p);
             CityHUD::button("保存", {0, 90, 120, 50}, nullptr, p);
         },
         ""},
        {"label past the right edge",
         [](engine::Control* p) {
             CityHUD::text("一行很长很长很长的字", {1000, 0}, 24, p);
         },
         "sticks out"},
        {"paragraph taller than its box",
         [](engine::Control* p) {
             CityHUD::paragraph("第一行\n第二行\n第三行", {0, 0, 300, 40}, 20, p);
         },
         "text needs"},
        {"caption wider than its button",
         [](engine::Control* p) {
             CityHUD::button("背包与辅助装备", {0, 0, 90, 50}, nullptr, p);
         },
         "caption needs"},
        {"siblings on top of each other",
         [](engine::Control* p) {
             // The label runs on past x 60, where the button starts, and their heights meet as
             // well.
             CityHUD::text("现金 ¥1500.00", {0, 0}, 24, p);
             CityHUD::button("保存", {60, 10, 120, 50}, nullptr, p);
         },
         "overlaps"},
        {"control below its parent",
         [](engine::Control* p) {
             // 470 + 50 = 520, which is past the page's lower edge.
             CityHUD::button("保存", {0, 470, 120, 50}, nullptr, p);
         },
         "sticks out"},
    };
    for (const Case& c : cases) {
        c.build(page());
        const std::string report = joined(layout_problems());
        // Compared whole, so that a failure prints what was reported.
        if (std::string(c.expected).empty())
            EXPECT_EQ(report, "") << c.what;
        else
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.what << ": " << report;
    }
}

}  // namespace
