#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/text.h"
#include "test_data.h"

using engine::break_lines;

namespace {

// 10 per CJK character, 5.5 per ASCII one.
double fixed10(std::string_view s) {
    return engine::fixed_advance_width(s, 10.0);
}

bool starts_with_closing(const std::string& line) {
    for (const char* p : {"，", "。", "）", "、", "！", "？", "："})
        if (line.rfind(p, 0) == 0) return true;
    return false;
}

std::string font_path() {
    return std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-font.ttc";
}

}  // namespace

TEST(LineBreaking, TableOfCases) {
    struct Case {
        const char* text;
        double wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The comma goes down with the character before it rather than start a line.
        {"今天的账本还是空的，出门接份活吧。",
         30,
         {"今天的", "账本还", "是空", "的，出", "门接份", "活吧。"}},
        // A last line of one character and its full stop takes one more from above.
        {"今天的账本还是空的，出门接份活吧。",
         40,
         {"今天的账", "本还是空", "的，出门", "接份", "活吧。"}},
        // Marks stay with their words; the lone "涨" takes one more from above.
        {"（价格）上涨", 30, {"（价", "格）", "上涨"}},
        // Forced breaks, blank lines and a closing newline all count.
        {"第一行\n第二行", 0, {"第一行", "第二行"}},
        {"第一行\n\n第二行\n", 100, {"第一行", "", "第二行", ""}},
        // Spaces at a break are dropped; words stay whole.
        {"hello world", 35, {"hello", "world"}},
        // A word wider than the line is cut between characters.
        {"abcdefghij", 20, {"abc", "def", "ghi", "j"}},
        {"买abcdefghij", 20, {"买", "abc", "def", "ghi", "j"}},
        {"", 50, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(break_lines(c.text, c.wrap, fixed10), c.lines) << c.text << " @" << c.wrap;
    }
}

TEST(LineBreaking, NoLineStartsWithClosingPunctuationAtAnyWidth) {
    const std::string text =
        "预留500元生活费后，最多可买 12 股。当前休市，工作日09:00—15:00可交易。"
        "达到条件时按当时报价成交；止损可能低于触发价！（打开手机时暂停）";
    for (double wrap = 20; wrap <= 200; wrap += 5) {
        for (const std::string& line : break_lines(text, wrap, fixed10)) {
            EXPECT_FALSE(starts_with_closing(line)) << wrap << ": " << line;
            EXPECT_LE(fixed10(line), wrap + 1e-9) << line;
        }
    }
}

TEST(LineBreaking, ALoneCharacterWithItsStopIsNotLeftOnTheLastLine) {
    struct Case {
        const char* text;
        double wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The help text's own case: "们。" alone under a full line.
        {"背包按钮可以使用它们。", 90, {"背包按钮可以使用", "它们。"}},
        // Two marks after the character count as one closing.
        {"按钮可以用它们。）", 70, {"按钮可以用", "它们。）"}},
        // Two characters on the last line are fine as they are.
        {"背包按钮可以使用它们了。", 100, {"背包按钮可以使用它", "们了。"}},
        // Only within one paragraph: the line above a "\n" gives nothing.
        {"背包按钮\n们。", 40, {"背包按钮", "们。"}},
        // A single line is left alone; so is a last line that would no longer fit.
        {"们。", 40, {"们。"}},
        {"背包们。", 25, {"背包", "们。"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(break_lines(c.text, c.wrap, fixed10), c.lines) << c.text << " @" << c.wrap;
}

// As Chinese is set: no line starts with a closing mark, the middle dot of a " · " list or a
// dash, and none ends with an opening mark, at any width.
TEST(LineBreaking, NoLineStartsWithADotOrADashNorEndsWithAnOpeningMark) {
    const std::string text =
        "青石老街 · 还款 ¥1000 · 余2天01时00分\n当前休市，工作日09:00—15:00可交易。"
        "他说：“先去（老陈面馆）看看——再说。”《街坊公告栏》写着：【招工】";
    for (double wrap = 20; wrap <= 260; wrap += 2.5) {
        for (const std::string& line : break_lines(text, wrap, fixed10)) {
            for (const char* bad : {"·", "—", "，", "。", "”", "）", "》", "】", "："})
                EXPECT_NE(line.rfind(bad, 0), 0u) << wrap << ": " << line;
            for (const char* bad : {"“", "（", "《", "【"})
                EXPECT_FALSE(line.size() >= std::string(bad).size() &&
                             line.compare(line.size() - std::string(bad).size(), std::string::npos,
                                          bad) == 0)
                    << wrap << ": " << line;
        }
    }
}

// A number keeps its measure word, and the two are not left alone on a last line.
TEST(LineBreaking, ALoneNumberAndItsMeasureWordTakeOneMoreFromAbove) {
    struct Case {
        const char* text;
        double wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The first line would end at "集", leaving "0种。" alone.
        {"鱼类图鉴共3种，已收集0种。", 110, {"鱼类图鉴共3种，已收", "集0种。"}},
        {"已收集12种", 50, {"已收", "集12种"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(break_lines(c.text, c.wrap, fixed10), c.lines) << c.text << " @" << c.wrap;
}

TEST(FixedAdvance, AsciiIsNarrowerThanChinese) {
    EXPECT_DOUBLE_EQ(engine::fixed_advance_width("ab", 20), 22.0);
    EXPECT_DOUBLE_EQ(engine::fixed_advance_width("手机", 20), 40.0);
    EXPECT_DOUBLE_EQ(engine::fixed_advance_width("¥5", 20), 31.0);
}

TEST(Font, RealFontWrapsChineseAndCachesLayouts) {
    HALFWAY_NEEDS_DATA(std::filesystem::exists(font_path()), font_path());
    auto font = engine::Font::load(font_path());
    ASSERT_TRUE(font);
    const std::string text =
        "今天的账本还是空的，出门接份活吧。预留500元生活费后，最多可买 12 股。";
    const engine::TextLayout& a = font->layout(text, 24, 170);
    ASSERT_GT(a.lines.size(), 2u);
    for (size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_FALSE(starts_with_closing(a.lines[i])) << a.lines[i];
        EXPECT_LE(a.widths[i], 170.0) << a.lines[i];
    }
    EXPECT_GT(a.line_height, 24.0);
    EXPECT_DOUBLE_EQ(a.size.y, a.line_height * double(a.lines.size()));
    // Same request, same stored layout: no font work the second time.
    EXPECT_EQ(&font->layout(text, 24, 170), &a);
    EXPECT_EQ(font->open_sizes(), 1u);
}

// The small face of the game's own characters draws them as the whole font does; a text with a
// character it lacks goes to the whole font, which opens only then.
TEST(Font, TheGamesOwnFaceLeavesWhatItLacksToTheWholeFont) {
    const std::string own = std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-text.otf";
    HALFWAY_NEEDS_DATA(std::filesystem::exists(own) && std::filesystem::exists(font_path()), own);
    auto whole = engine::Font::load(font_path());
    auto small = engine::Font::load(own, 0);
    ASSERT_TRUE(whole && small);
    small->set_fallback(font_path(), 2);
    const struct {
        const char* text;
        bool own_face;
    } cases[] = {
        {"歇一会儿 ¥1500.00 体力100", true},
        {"确定重新开始", true},
        {"齉龘", false},         // in no text of the game
        {"还款 齉 100", false},  // one such character sends the whole line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(small->width(c.text, 24), whole->width(c.text, 24)) << c.text;
        SDL_Surface* a = small->render_line(c.text, 24);
        SDL_Surface* b = whole->render_line(c.text, 24);
        ASSERT_TRUE(a && b) << c.text;
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        bool same = true;
        for (int y = 0; y < a->h && same; ++y)
            same = std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                               static_cast<const char*>(b->pixels) + y * b->pitch,
                               size_t(a->w) * 4) == 0;
        EXPECT_TRUE(same) << c.text;
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        EXPECT_EQ(small->fallback_open(), !c.own_face) << c.text;
    }
    // A fallback that cannot be opened leaves the text to the small face (boxes, no crash).
    small->set_fallback("/nonexistent/game-font.ttc", 2);
    EXPECT_GT(small->width("齉", 24), 0.0);
}

TEST(Font, MissingFileIsRefused) {
    EXPECT_FALSE(engine::Font::load("/nonexistent/game-font.ttc"));
}

TEST(LruMap, OldestUnusedEntryGoesFirst) {
    engine::LruMap<int> m(2);
    m.put("a", 1);
    m.put("b", 2);
    ASSERT_TRUE(m.find("a"));  // "b" is now the oldest
    m.put("c", 3);
    EXPECT_TRUE(m.find("a"));
    EXPECT_FALSE(m.find("b"));
    EXPECT_EQ(*m.find("c"), 3);
    EXPECT_EQ(m.size(), 2u);
}

// A label drawn every frame beside a clock whose text changes every frame, as the HUD's
// status line does: the label is rendered once, each clock face goes a few frames after its
// last draw, and one asked for again after that is rendered anew.
TEST(TextCache, HoldsWhatIsDrawnAndLetsTheRestGo) {
    HALFWAY_NEEDS_DATA(std::filesystem::exists(font_path()), font_path());
    auto font = engine::Font::load(font_path());
    ASSERT_TRUE(font);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr);
    {
        const uint64_t keep = 3;
        engine::TextCache cache(renderer, 384, size_t(6) << 20, keep);
        auto get = [&](const std::string& text) {
            return cache.get(*font, font->layout(text, 22, 0), 22, engine::Align::Left);
        };
        const auto face = [](int minute) { return "第1天 08:" + std::to_string(10 + minute); };
        size_t heaviest = 0;
        for (int frame = 0; frame < 20; ++frame) {
            cache.next_frame();
            const engine::TextCache::Block* label = get("回家休息");
            const engine::TextCache::Block* clock = get(face(frame));
            ASSERT_TRUE(label && clock);
            heaviest = std::max(heaviest, size_t(clock->width) * size_t(clock->height) * 4);
            heaviest = std::max(heaviest, size_t(label->width) * size_t(label->height) * 4);
            // The label and this frame's face, and the faces of the last `keep` frames.
            EXPECT_LE(cache.size(), 2 + keep) << "frame " << frame;
            EXPECT_LE(cache.bytes(), (2 + keep) * heaviest) << "frame " << frame;
        }
        EXPECT_EQ(cache.renders(), 1u + 20u);
        // Still held a frame after its last draw; gone once `keep` frames have passed.
        cache.next_frame();
        ASSERT_TRUE(get(face(19)));
        EXPECT_EQ(cache.renders(), 21u);
        for (uint64_t k = 0; k <= keep; ++k) cache.next_frame();
        ASSERT_TRUE(get("回家休息"));
        EXPECT_EQ(cache.renders(), 22u);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
