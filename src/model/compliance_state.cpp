/*
 * Runs the play gate as a state machine over the phase string. Configuring picks the resting
 * phase, begin opens a request under a new id, and receive applies only events that carry that id.
 * Revoking, logging out or a failed withdrawal drops the id, so events still under way for the old
 * request are ignored.
 */
#include "model/compliance_state.h"

#include "core/secure_random.h"

bool CityComplianceState::can_play() const {
    return !required || phase == "allowed";
}

bool CityComplianceState::pending() const {
    return phase == "initializing" || phase == "login" || phase == "authenticating";
}

void CityComplianceState::configure(bool needed, bool ready, bool accepted) {
    required = needed;
    configured = ready;
    consent = accepted;
    request_id.clear();
    code = 0;
    phase = configured ? (consent ? "ready" : "consent") : "unconfigured";
}

std::string CityComplianceState::begin() {
    // A running or granted request is never replaced; after "ready", "restricted" or "error" a new
    // one may start.
    if (!configured || !consent || pending() || phase == "allowed") return {};
    std::string id = make_request_id();
    if (id.empty()) return {};  // no secure source, no request
    request_id = id;
    phase = "initializing";
    code = 0;
    return id;
}

bool CityComplianceState::receive(const std::string& kind, const std::string& id, int64_t result) {
    // Late events of an abandoned or finished request must not move the gate.
    if (request_id.empty() || id != request_id) return false;
    // Only a running or granted request takes events; guards against a phase set by hand.
    if (!pending() && phase != "allowed") return false;
    code = result;
    if (kind == "initializing" || kind == "login" || kind == "authenticating") {
        phase = kind;
        return true;
    }
    if (kind == "paused") {
        // The service checks again; the request goes on.
        phase = "authenticating";
        return true;
    }
    if (kind == "result") {
        // Returns with the id still set, so a later event of the same request can still take the
        // permission away, for example a "result" of 1030 turning "allowed" into "restricted".
        if (result == CODE_ALLOWED) {
            phase = "allowed";
            return true;
        }
        if (result == 1000 || result == 1001 || result == 9002)
            phase = "ready";
        else if (result == 1030 || result == 1050 || result == 1100)
            phase = "restricted";
        else
            phase = "error";
    } else if (kind == "cancelled") {
        phase = "ready";
    } else {
        phase = "error";
    }
    // The request has ended: without the id, a repeated event fails the first check and cannot
    // change the phase again.
    request_id.clear();
    return true;
}

void CityComplianceState::revoke() {
    consent = false;
    request_id.clear();
    phase = configured ? "consent" : "unconfigured";
}

void CityComplianceState::logout() {
    request_id.clear();
    phase = consent ? "ready" : "consent";
}

void CityComplianceState::withdrawal_failed() {
    request_id.clear();
    phase = "error";
    code = CODE_WITHDRAW_FAILED;
}
