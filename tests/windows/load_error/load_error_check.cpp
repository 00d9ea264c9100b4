// The Windows backend's mapping from WebView2's navigation errors to the offline page's
// reason, run under Wine: which failures show the page, with which sentence, and which
// leave the engine's own handling. Prints each mismatch; exit status 1 when any.

#include <cstdio>
#include <optional>

#include "win32_load_error.hpp"

namespace {

using shell::unreachable_reason;

const char* name_of(std::optional<unreachable_reason> reason) {
    if (!reason) return "none";
    switch (*reason) {
        case unreachable_reason::name_not_resolved: return "name_not_resolved";
        case unreachable_reason::connection_refused: return "connection_refused";
        case unreachable_reason::tls_problem: return "tls_problem";
        case unreachable_reason::offline: return "offline";
        case unreachable_reason::server_unreachable: return "server_unreachable";
        case unreachable_reason::other: return "other";
    }
    return "?";
}

struct status_case {
    const char* name;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    std::optional<unreachable_reason> expected;
    bool cancellation;
};

const status_case cases[] = {
    {"host name not resolved", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
     unreachable_reason::name_not_resolved, false},
    {"cannot connect", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, unreachable_reason::connection_refused, false},
    {"certificate name", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
     unreachable_reason::tls_problem, false},
    {"certificate expired", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, unreachable_reason::tls_problem, false},
    {"client certificate", COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
     unreachable_reason::tls_problem, false},
    {"certificate revoked", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, unreachable_reason::tls_problem, false},
    {"certificate invalid", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, unreachable_reason::tls_problem,
     false},
    {"disconnected", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, unreachable_reason::offline, false},
    {"server unreachable", COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, unreachable_reason::server_unreachable,
     false},
    {"timeout", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, unreachable_reason::other, false},
    {"invalid server response", COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE,
     unreachable_reason::other, false},
    {"connection aborted", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, unreachable_reason::other, false},
    {"connection reset", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, unreachable_reason::other, false},
    {"redirect failed", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, unreachable_reason::other, false},
    {"unexpected error", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, unreachable_reason::other, false},
    {"unknown (a stopped page)", COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, std::nullopt, false},
    {"cancelled", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, std::nullopt, true},
    {"credentials required", COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, std::nullopt,
     false},
    {"proxy credentials required", COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, std::nullopt,
     false},
};

} // namespace

int main() {
    int mismatches = 0;
    for (const auto& c : cases) {
        const auto reason = shell::win32::unreachable_reason_for(c.status);
        const bool cancellation = shell::win32::is_cancellation(c.status);
        if (reason != c.expected || cancellation != c.cancellation) {
            ++mismatches;
            std::printf("MISMATCH %s: reason %s (expected %s), cancellation %d (expected %d)\n", c.name,
                        name_of(reason), name_of(c.expected), cancellation, c.cancellation);
        }
    }
    std::printf("%d of %d navigation errors map as expected\n", static_cast<int>(std::size(cases)) - mismatches,
                static_cast<int>(std::size(cases)));
    return mismatches == 0 ? 0 : 1;
}
