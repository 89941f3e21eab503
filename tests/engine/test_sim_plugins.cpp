// The simulated TapTap services: the scenario file, the events they send and when, and the
// small state they keep across a restart.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/sim_plugins.h"

using namespace engine::sim;

namespace {

// A fresh folder under /tmp for one test, removed with all it holds when it goes out of scope. The
// services are declared after it, so they are destroyed first and never outlive the folder they
// keep their state in.
struct Dir {
    std::filesystem::path path;
    Dir() {
        // mkdtemp writes the chosen name over the six X's in place, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/halfway-sim-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Dir() {
        // With an error code remove_all reports a failed removal here instead of throwing, which
        // in a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

using GateEvent = std::tuple<std::string, std::string, int64_t>;

// Plays the service forward in simulated time, with no real waiting, and returns what it sent
// meanwhile as (kind, request, code). Each step first advances the service, then hands out its
// queued events, so an event is collected in the step that raised it. Calling it again carries on
// from where the service stood.
std::vector<GateEvent> run_gate(SimComplianceService& s, double seconds, double step = 0.05) {
    std::vector<GateEvent> got;
    auto id = s.compliance_event.signal.connect(
        [&](const std::string& k, const std::string& r, int64_t c) { got.emplace_back(k, r, c); });
    for (double t = 0; t < seconds; t += step) {
        s.process(step);
        s.deliver_events();
    }
    // The handler holds a reference to the local list, and the service lives on after this call,
    // so it must be disconnected before returning.
    s.compliance_event.signal.disconnect(id);
    return got;
}

// The same drive for adverts, keeping just the kind of each event: the tests compare the order of
// the kinds.
std::vector<std::string> run_ads(SimRewardService& s, double seconds, double step = 0.05) {
    std::vector<std::string> got;
    auto id = s.ad_event.signal.connect(
        [&](const std::string& k, const std::string&, const std::string&) { got.push_back(k); });
    for (double t = 0; t < seconds; t += step) {
        s.process(step);
        s.deliver_events();
    }
    s.ad_event.signal.disconnect(id);
    return got;
}

}  // namespace

TEST(SimScenario, ReadsEveryKeyAndRefusesWhatItDoesNotKnow) {
    std::string error;
    // The values also cover the looser forms the parser takes: "outcomes" as a bare string becomes
    // a list of one, and 500.0 counts as the whole number 500. The key names must all be known, or
    // the parse fails.
    auto s = parse_scenario(json::parse(R"({
        "compliance": {"configured": true, "consent_stored": false, "privacy_url": "https://x",
                       "results": [1030, "timeout", "error", -2, 500.0], "play_seconds": 12,
                       "step_seconds": 0.1, "timeout_seconds": 2, "revoke_fails": true},
        "ads": {"configured": true, "test_mode": false, "outcomes": "skipped",
                "load_seconds": 1, "show_seconds": 3, "verified_delay": 5,
                "stop_after_verified": true}})"),
                            error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->compliance.consent_stored, false);
    EXPECT_EQ(s->compliance.results, (std::vector<Verdict>{{Verdict::Kind::Code, 1030},
                                                           {Verdict::Kind::Timeout, 0},
                                                           {Verdict::Kind::Error, 0},
                                                           {Verdict::Kind::Code, -2},
                                                           {Verdict::Kind::Code, 500}}));
    EXPECT_EQ(s->compliance.play_seconds, 12);
    EXPECT_TRUE(s->compliance.revoke_fails);
    EXPECT_EQ(s->ads.outcomes, std::vector<std::string>{"skipped"});
    EXPECT_FALSE(s->ads.test_mode);
    EXPECT_TRUE(s->ads.stop_after_verified);

    struct Bad {
        const char* text;
        const char* error;
    };
    // Each row holds one mistake and the exact message for it, which names the key by its dotted
    // path. A misspelt key such as "concent_stored" has to be refused, since ignoring it would
    // leave the default in force unnoticed.
    const Bad bad[] = {
        {R"([])", "scenario must be an object"},
        {R"({"compliance": {"concent_stored": true}})", "unknown key compliance.concent_stored"},
        {R"({"adverts": {}})", "unknown key scenario.adverts"},
        {R"({"compliance": {"configured": "yes"}})", "compliance.configured must be true or false"},
        {R"({"compliance": {"results": [500, "maybe"]}})",
         "compliance.results takes result codes, \"timeout\" or \"error\""},
        {R"({"compliance": {"results": []}})", "compliance.results must not be empty"},
        {R"({"compliance": {"play_seconds": -1}})",
         "compliance.play_seconds must be a number of seconds from 0 to 86400"},
        {R"({"ads": {"outcomes": ["verified", "won"]}})",
         "ads.outcomes takes \"verified\", \"rejected\", \"skipped\", \"video_error\" or "
         "\"error\""},
        {R"({"ads": {"show_seconds": "2"}})",
         "ads.show_seconds must be a number of seconds from 0 to 86400"},
    };
    for (const Bad& b : bad) {
        std::string why;
        EXPECT_FALSE(parse_scenario(json::parse(b.text), why)) << b.text;
        EXPECT_EQ(why, b.error) << b.text;
    }
    std::string why;
    EXPECT_FALSE(load_scenario("/nonexistent/scenario.json", why));
    EXPECT_EQ(why, "cannot read the scenario /nonexistent/scenario.json");
}

// A scenario the game cannot take stops it before it starts, with its reason and status 2.
TEST(SimScenario, ABadFileStopsTheGameWithStatusTwo) {
    struct Case {
        const char* what;
        // A std::string, because one case has a NUL in its middle: as a C string it would end
        // there and leave the valid text {"ads": {}}.
        std::string text;
        std::string error;
    };
    const std::string code_error =
        " is no result code (a whole number from -2147483648 to 2147483647)";
    // The numbers sit just outside what a 32-bit code can hold, where a careless narrowing would
    // pass them: 2^64 - 2 cut to 32 bits is -2, a code the parser accepts. The long case is
    // well-formed JSON of 70002 bytes, so its size alone is what refuses it.
    const Case cases[] = {
        {"2^64 - 2", R"({"compliance": {"results": [18446744073709551614]}})",
         "compliance.results: 18446744073709551614" + code_error},
        {"2^63", R"({"compliance": {"results": 9223372036854775808}})",
         "compliance.results: 9223372036854775808" + code_error},
        {"2^31", R"({"compliance": {"results": [500, 2147483648]}})",
         "compliance.results: 2147483648" + code_error},
        {"a fraction", R"({"compliance": {"results": [500.5]}})",
         "compliance.results: 500.5" + code_error},
        {"a NUL and junk", std::string(R"({"ads": {}})") + '\0' + "junk", "not one JSON value"},
        {"junk", R"({"ads": {}} {"ads": {}})", "not one JSON value"},
        {"too long", "{" + std::string(70000, ' ') + "}", "larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        Dir d;
        const std::string file = (d.path / "scenario.json").string();
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is loaded. Binary mode keeps its bytes as given.
        std::ofstream(file, std::ios::binary) << c.text;
        std::string why;
        EXPECT_FALSE(load_scenario(file, why)) << c.what;
        EXPECT_NE(why.find(c.error), std::string::npos) << c.what << ": " << why;

        // The game's error output is joined to its standard output, as popen reads just the
        // latter.
        const std::string cmd = std::string(HALFWAY_GAME_RUNNER) + " '" + HALFWAY_GAME_EXE +
                                "' --simulate-android --scenario '" + file + "' 2>&1";
        FILE* out = popen(cmd.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string said;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, out)) said.append(buf, n);
        // pclose returns a wait status, not the exit code. A process ended by a signal has no exit
        // code, so WIFEXITED is asked first.
        int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.what;
        // The whole output is compared, so the game must give the same reason as load_scenario and
        // print nothing besides.
        EXPECT_EQ(said, "halfway: " + why + "\n") << c.what;
    }
}

TEST(SimCompliance, ARequestRunsThroughItsStepsToItsVerdict) {
    Dir d;
    ComplianceScript script;
    script.step_seconds = 0.5;
    // Each request takes the next result: "a" gets 1050 and "b" gets 500.
    script.results = {{Verdict::Kind::Code, 1050}, {Verdict::Kind::Code, 500}};
    script.play_seconds = 2;
    SimComplianceService s(script, d.path.string());
    EXPECT_FALSE(s.hasConsent());
    // The second argument gives the player's consent, which is stored at once, before any step has
    // run. The later requests pass false and rely on what is stored.
    s.begin("a", true);
    EXPECT_TRUE(s.hasConsent());
    EXPECT_EQ(run_gate(s, 3), (std::vector<GateEvent>{{"initializing", "a", 0},
                                                      {"login", "a", 0},
                                                      {"authenticating", "a", 0},
                                                      {"result", "a", 1050}}));
    s.begin("b", false);
    // After a 500 the play time of 2 seconds starts, and at its end a 1050 follows under the same
    // request without a new begin. Five seconds leave room for the steps and the play time
    // together.
    auto second = run_gate(s, 5);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[3], (GateEvent{"result", "b", 500}));
    EXPECT_EQ(second[4], (GateEvent{"result", "b", 1050}));  // the play time ran out

    // A new request or a sign-out silences the one before.
    s.begin("c", false);
    // With steps of 0.5 seconds, 0.6 seconds leave "c" part of the way through, so events are
    // still due when the sign-out comes.
    run_gate(s, 0.6);
    EXPECT_TRUE(s.logout(false));
    EXPECT_TRUE(run_gate(s, 5).empty());
}

// A restart is played by destroying one service and building another on the same folder; just the
// files there carry over.
TEST(SimCompliance, TheAgreementSurvivesARestartUntilItIsWithdrawn) {
    Dir d;
    {
        SimComplianceService s(ComplianceScript{}, d.path.string());
        s.begin("a", true);
    }
    {
        SimComplianceService s(ComplianceScript{}, d.path.string());
        EXPECT_TRUE(s.hasConsent());
        // With true, logout also withdraws the stored agreement, which the next service must then
        // find gone.
        EXPECT_TRUE(s.logout(true));
    }
    SimComplianceService s(ComplianceScript{}, d.path.string());
    EXPECT_FALSE(s.hasConsent());
    ComplianceScript refusing;
    refusing.revoke_fails = true;
    // The folder's agreement was withdrawn just above, so the script has to supply one. A
    // withdrawal that fails must report false and leave it standing.
    refusing.consent_stored = true;
    SimComplianceService stubborn(refusing, d.path.string());
    EXPECT_FALSE(stubborn.logout(true));
    EXPECT_TRUE(stubborn.hasConsent());
}

TEST(SimAds, EachOutcomeSendsItsEvents) {
    struct Case {
        const char* outcome;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"verified", {"opening", "shown", "verified", "closed", "finished"}},
        {"rejected", {"opening", "shown", "rejected", "closed", "finished"}},
        {"skipped", {"opening", "shown", "skipped", "closed", "finished"}},
        {"video_error", {"opening", "shown", "video_error", "closed", "finished"}},
        {"error", {"error"}},
    };
    for (const Case& c : cases) {
        Dir d;
        AdScript script;
        script.outcomes = {c.outcome};
        SimRewardService s(script, d.path.string());
        // Without consent every request ends in "error", and the last case would then pass for the
        // wrong reason.
        s.setConsent(true);
        s.requestReward("r", 500);
        EXPECT_EQ(run_ads(s, 6), c.events) << c.outcome;
        // Just a verified advert leaves a receipt, and it is still pending after "finished"
        // because nobody has acknowledged it.
        EXPECT_EQ(s.pendingVerified(), std::string(c.outcome) == "verified" ? "r" : "")
            << c.outcome;
    }
}

TEST(SimAds, OfflineOrBusyItRefusesAndOnlyALoadingAdvertCanBeCancelled) {
    Dir d;
    SimRewardService s(AdScript{}, d.path.string());
    s.requestReward("r", 500);  // no consent: offline
    EXPECT_EQ(run_ads(s, 1), std::vector<std::string>{"error"});
    s.setConsent(true);
    s.requestSettlementReward("a", 9000);
    // "b" is refused with the one "error" because "a" is under way. Cancelling "b" then does
    // nothing, while "a", still loading as no time has passed, ends in "cancelled" without ever
    // opening.
    s.requestReward("b", 500);  // one at a time
    s.cancel("b");
    s.cancel("a");
    EXPECT_EQ(run_ads(s, 5), (std::vector<std::string>{"error", "cancelled"}));
    s.requestReward("c", 500);
    run_ads(s, 1);  // showing now
    s.cancel("c");
    EXPECT_EQ(run_ads(s, 5).back(), "finished");
}

TEST(SimAds, AVerifiedReceiptIsKeptUntilAcknowledgedAcrossARestart) {
    Dir d;
    AdScript script;
    // Far longer than the 4 seconds run below, so the service is destroyed after the receipt is
    // stored but before its event is sent.
    script.verified_delay = 100;
    {
        SimRewardService s(script, d.path.string());
        s.setConsent(true);
        s.requestReward("r", 500);
        EXPECT_EQ(run_ads(s, 4), (std::vector<std::string>{"opening", "shown"}));
        EXPECT_EQ(s.pendingVerified(), "r");  // stored before the event goes out
        EXPECT_EQ(s.verified_count(), 1);
    }  // killed here
    SimRewardService s(script, d.path.string());
    EXPECT_EQ(s.pendingVerified(), "r");
    // An acknowledgement for another request must not clear this receipt, or the reward would be
    // lost.
    s.acknowledge("other");
    EXPECT_EQ(s.pendingVerified(), "r");
    s.acknowledge("r");
    // Each temporary service reads the folder anew while s is still alive, so the acknowledgement
    // must have been written at once. The count of verified adverts stays at 1, as acknowledging
    // clears the receipt alone.
    EXPECT_EQ(SimRewardService(script, d.path.string()).pendingVerified(), "");
    EXPECT_EQ(SimRewardService(script, d.path.string()).verified_count(), 1);
}

TEST(SimAds, StoppedAfterVerifiedItSaysNothingMore) {
    Dir d;
    AdScript script;
    script.stop_after_verified = true;
    SimRewardService s(script, d.path.string());
    s.setConsent(true);
    s.requestReward("r", 500);
    // Ten seconds is ample for "closed" and "finished" to arrive, so their absence shows that the
    // advert really stopped.
    EXPECT_EQ(run_ads(s, 10), (std::vector<std::string>{"opening", "shown", "verified"}));
}
