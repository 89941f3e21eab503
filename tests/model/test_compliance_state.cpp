/*
 * Checks the state machine that decides whether play is allowed, by running its operations from
 * every phase and comparing the whole result. configure sets the starting phase, begin hands out a
 * request id, and receive moves the phase on only for events that carry that id. The helper reach
 * brings a state into a named phase through these operations, so each test can loop over the
 * phases. The id ties the parts together: it is held while a request is pending or play is allowed
 * and is empty otherwise, which keeps late events out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/secure_random.h"
#include "model/compliance_state.h"

namespace {

// "consent+" is the consent phase after the player agreed on the gate (consent set).
const std::vector<std::string> kEveryPhase = {
    "unconfigured", "consent",        "consent+", "ready",      "initializing",
    "login",        "authenticating", "allowed",  "restricted", "error"};
// These are the phases that hold a request id, so they are the only ones in which an event can
// match.
const std::vector<std::string> kTakesEvents = {"initializing", "login", "authenticating",
                                               "allowed"};

struct Reached {
    CityComplianceState s;
    std::string stale;  // id of a finished earlier request
};

// Drives a gate that applies into `phase` through the operations themselves.
Reached reach(const std::string& phase) {
    Reached r;
    CityComplianceState& s = r.s;
    s.configure(true, true, true);
    r.stale = s.begin();
    // Every path first runs one request to its end, so the stale id was really issued. Code 1000
    // returns the state to ready and stays in the code field, which gives later tests a value
    // other than 0 to watch.
    EXPECT_TRUE(s.receive("result", r.stale, 1000));
    if (phase == "unconfigured") {
        s.configure(true, false, false);
    } else if (phase == "consent" || phase == "consent+") {
        s.configure(true, true, false);
        // Setting the flag directly leaves the phase at consent. That is the state between the
        // player's agreement and the next begin.
        s.consent = phase == "consent+";
    } else if (phase != "ready") {
        std::string id = s.begin();
        // No event is sent for "initializing", because begin already leaves the state there. The
        // other phases get codes other than 0, so a test can tell a code that was kept from one
        // that was reset.
        if (phase == "login") s.receive("login", id, 11);
        if (phase == "authenticating") s.receive("authenticating", id, 12);
        if (phase == "allowed") s.receive("result", id, 500);
        if (phase == "restricted") s.receive("result", id, 1050);
        if (phase == "error") s.receive("result", id, 77);
    }
    std::string want = phase == "consent+" ? "consent" : phase;
    EXPECT_EQ(s.phase, want);
    return r;
}

TEST(ComplianceState, PendingAndPlayByPhase) {
    for (const std::string& phase : kEveryPhase) {
        CityComplianceState s = reach(phase).s;
        bool pending = phase == "initializing" || phase == "login" || phase == "authenticating";
        EXPECT_EQ(s.pending(), pending) << phase;
        EXPECT_EQ(s.can_play(), phase == "allowed") << phase;
        // The request id is held exactly while pending or allowed.
        EXPECT_EQ(!s.request_id.empty(), pending || phase == "allowed") << phase;
        // When the gate does not apply, the phase no longer matters for can_play, not even
        // restricted or error.
        s.required = false;
        EXPECT_TRUE(s.can_play()) << phase << ": the gate does not apply";
    }
    EXPECT_FALSE(CityComplianceState().required);
    EXPECT_TRUE(CityComplianceState().can_play());
}

TEST(ComplianceState, ConfigureFromAnyPhase) {
    struct Case {
        bool needed, ready, accepted;
        const char* phase;
    };
    // The rows fit a fixed order of checks: not ready gives unconfigured, then no agreement gives
    // consent, then ready. needed is only stored and does not influence the phase, as the two rows
    // with false show.
    const Case cases[] = {{true, true, true, "ready"},
                          {true, true, false, "consent"},
                          {true, false, false, "unconfigured"},
                          {false, true, true, "ready"},
                          {false, false, false, "unconfigured"}};
    for (const std::string& from : kEveryPhase) {
        for (const Case& c : cases) {
            CityComplianceState s = reach(from).s;
            s.configure(c.needed, c.ready, c.accepted);
            EXPECT_EQ(s.phase, c.phase) << from;
            EXPECT_EQ(s.required, c.needed);
            EXPECT_EQ(s.configured, c.ready);
            EXPECT_EQ(s.consent, c.accepted);
            EXPECT_EQ(s.request_id, "") << from;
            EXPECT_EQ(s.code, 0) << from;
        }
    }
}

TEST(ComplianceState, BeginStartsOnlyWhereARequestMayStart) {
    for (const std::string& from : kEveryPhase) {
        Reached r = reach(from);
        // A full copy is taken so that a refused begin can be compared in every field, not just by
        // phase.
        CityComplianceState before = r.s;
        std::string id = r.s.begin();
        bool starts =
            from == "ready" || from == "restricted" || from == "error" || from == "consent+";
        // The consent phase appears here only with the agreement set. The running phases are left
        // out, so a second begin cannot replace the id of a request that is still open.
        if (starts) {
            EXPECT_TRUE(is_request_id(id)) << from;
            EXPECT_NE(id, r.stale);
            EXPECT_EQ(r.s.request_id, id);
            EXPECT_EQ(r.s.phase, "initializing");
            EXPECT_EQ(r.s.code, 0) << from << ": begin resets the code";
        } else {
            EXPECT_EQ(id, "") << from;
            EXPECT_EQ(r.s, before) << from << ": a refused begin changes nothing";
        }
    }
}

TEST(ComplianceState, EventsOfTheRunningRequest) {
    struct Case {
        const char* kind;
        int64_t code;
        const char* next;
        bool keeps_id;
    };
    // The next phase depends on the event alone and not on the phase it arrives in, which is why
    // one table serves all four. A kind that is not recognised, including the wrong letter case in
    // "RESULT", ends in error even with code 500. Events that let the request go on keep the id;
    // those that end it drop it.
    const Case cases[] = {
        {"initializing", 0, "initializing", true},
        {"login", 3, "login", true},
        {"authenticating", 0, "authenticating", true},
        {"paused", 0, "authenticating", true},
        {"result", 500, "allowed", true},
        {"result", 1000, "ready", false},
        {"result", 1001, "ready", false},
        {"result", 9002, "ready", false},
        {"result", 1030, "restricted", false},
        {"result", 1050, "restricted", false},
        {"result", 1100, "restricted", false},
        {"result", 0, "error", false},
        {"result", -2, "error", false},
        {"result", 404, "error", false},
        {"cancelled", 0, "ready", false},
        {"cancelled", -3, "ready", false},
        {"closed", 0, "error", false},
        {"", 500, "error", false},
        {"RESULT", 500, "error", false},
    };
    for (const std::string& from : kTakesEvents) {
        for (const Case& c : cases) {
            CityComplianceState s = reach(from).s;
            std::string id = s.request_id;
            // True means that the event belonged to the running request, not that it went well: a
            // failing result and an unknown kind are accepted too.
            ASSERT_TRUE(s.receive(c.kind, id, c.code)) << from << " " << c.kind;
            EXPECT_EQ(s.phase, c.next) << from << " " << c.kind << " " << c.code;
            EXPECT_EQ(s.request_id, c.keeps_id ? id : "") << from << " " << c.kind;
            EXPECT_EQ(s.code, c.code) << from << " " << c.kind;
            EXPECT_TRUE(s.consent) << "only the gate withdraws the agreement";
        }
    }
}

TEST(ComplianceState, EventsOfAnyOtherRequestAreIgnored) {
    for (const std::string& from : kEveryPhase) {
        Reached r = reach(from);
        std::string mistyped = r.s.request_id;
        // Changes only the first character, so the id keeps its length and must be rejected by
        // comparing content. Phases without a request keep the empty string here.
        if (!mistyped.empty()) mistyped[0] = mistyped[0] == 'a' ? 'b' : 'a';
        // The empty id matters most where no request runs: request_id is empty there as well, and
        // a plain comparison of the two would let the event in.
        for (const std::string& id : {r.stale, std::string(), make_request_id(), mistyped}) {
            for (const char* kind : {"result", "cancelled", "login", "paused"}) {
                CityComplianceState before = r.s;
                EXPECT_FALSE(r.s.receive(kind, id, 500)) << from << " " << kind;
                EXPECT_EQ(r.s, before) << from << " " << kind;
            }
        }
    }
}

// Each operation starts from its own copy of the reached state. All three drop the request id, but
// only withdrawal_failed writes the code. revoke also clears the agreement, while logout keeps it
// and goes by it: from "consent+" it leads to ready.
TEST(ComplianceState, RevokeLogoutAndFailedWithdrawalFromAnyPhase) {
    for (const std::string& from : kEveryPhase) {
        Reached r = reach(from);
        CityComplianceState s = r.s;
        s.revoke();
        EXPECT_EQ(s.phase, from == "unconfigured" ? "unconfigured" : "consent") << from;
        EXPECT_FALSE(s.consent);
        EXPECT_EQ(s.request_id, "");
        EXPECT_EQ(s.code, r.s.code) << from << ": revoke keeps the code";

        s = r.s;
        s.logout();
        EXPECT_EQ(s.phase, r.s.consent ? "ready" : "consent") << from;
        EXPECT_EQ(s.consent, r.s.consent);
        EXPECT_EQ(s.request_id, "");
        EXPECT_EQ(s.code, r.s.code) << from << ": logout keeps the code";

        s = r.s;
        s.withdrawal_failed();
        EXPECT_EQ(s.phase, "error");
        EXPECT_EQ(s.request_id, "");
        EXPECT_EQ(s.code, -2);
        // The id that was running before the failure no longer matches, so a late success cannot
        // reopen play.
        EXPECT_FALSE(s.receive("result", r.s.request_id, 500)) << from;
    }
}

// Follows one player through the usual order of calls. A pause takes play away but keeps the
// request, so a new result with the same id resumes it. Code 1050 ends the request, after which
// the old id is dead and only a new begin can lead back to play.
TEST(ComplianceState, FirstStartThenPlayPausesAndEnds) {
    CityComplianceState s;
    s.configure(true, true, false);
    EXPECT_EQ(s.begin(), "") << "no agreement yet";
    s.consent = true;  // the player agreed on the gate
    std::string id = s.begin();
    for (const char* kind : {"initializing", "login", "authenticating"}) {
        ASSERT_TRUE(s.receive(kind, id, 0));
        EXPECT_FALSE(s.can_play());
    }
    ASSERT_TRUE(s.receive("result", id, 500));
    EXPECT_TRUE(s.can_play());
    EXPECT_EQ(s.begin(), "");
    // An empty return here does not mean that the request was lost, so a caller must not store it
    // over the id it already holds.
    EXPECT_EQ(s.request_id, id) << "begin while allowed keeps the running id";

    ASSERT_TRUE(s.receive("paused", id, 0));
    EXPECT_FALSE(s.can_play());
    ASSERT_TRUE(s.receive("result", id, 500));
    EXPECT_TRUE(s.can_play());

    ASSERT_TRUE(s.receive("result", id, 1050));
    EXPECT_EQ(s.phase, "restricted");
    EXPECT_FALSE(s.receive("result", id, 500)) << "the ended request is gone";
    EXPECT_FALSE(s.can_play());
    std::string again = s.begin();
    EXPECT_NE(again, id);
    EXPECT_EQ(s.code, 0);
}

}  // namespace
