#include "win32_load_error.hpp"

namespace shell::win32 {

bool is_cancellation(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    return status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
}

std::optional<unreachable_reason> unreachable_reason_for(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED: return unreachable_reason::name_not_resolved;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return unreachable_reason::connection_refused;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID: return unreachable_reason::tls_problem;
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED: return unreachable_reason::offline;
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE: return unreachable_reason::server_unreachable;
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR: return unreachable_reason::other;
        default:
            // Unknown (a stopped page, among others), cancellations and authentication
            // requests: nothing the offline page could help with.
            return std::nullopt;
    }
}

} // namespace shell::win32
