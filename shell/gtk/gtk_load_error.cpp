#include "gtk_load_error.hpp"

namespace shell::gtk {

bool is_cancellation(const GError* error) {
    return error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                     g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                     g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
}

std::optional<unreachable_reason> unreachable_reason_for(const GError* error) {
    if (!error) return unreachable_reason::other;
    if (error->domain == WEBKIT_POLICY_ERROR) return std::nullopt;
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? std::nullopt : std::optional(unreachable_reason::other);
    if (error->domain == G_RESOLVER_ERROR)
        // A temporary failure is the resolver not reaching any name server.
        return error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE ? unreachable_reason::offline
                                                                 : unreachable_reason::name_not_resolved;
    if (error->domain == G_TLS_ERROR) return unreachable_reason::tls_problem;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED: return std::nullopt;
            case G_IO_ERROR_CONNECTION_REFUSED: return unreachable_reason::connection_refused;
            case G_IO_ERROR_HOST_NOT_FOUND: return unreachable_reason::name_not_resolved;
            case G_IO_ERROR_NETWORK_UNREACHABLE: return unreachable_reason::offline;
            case G_IO_ERROR_HOST_UNREACHABLE: return unreachable_reason::server_unreachable;
            default: return unreachable_reason::other;
        }
    }
    return unreachable_reason::other;
}

} // namespace shell::gtk
