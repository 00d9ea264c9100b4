// The GTK backend's mapping from WebKitGTK's load errors to the offline page's reason:
// which failures show the page, with which sentence, and which leave the engine alone.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "gtk_load_error.hpp"

namespace {

using shell::unreachable_reason;

struct error_free {
    void operator()(GError* e) const { g_error_free(e); }
};

struct load_error_case {
    const char* name;
    GQuark domain;  // 0: no GError at all
    int code;
    std::optional<unreachable_reason> expected;
    bool cancellation;
};

TEST(GtkLoadError, EachErrorDomainMapsToItsReason) {
    const load_error_case cases[] = {
        {"no error object", 0, 0, unreachable_reason::other, false},
        {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, unreachable_reason::name_not_resolved, false},
        {"no name server reachable", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, unreachable_reason::offline,
         false},
        {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, unreachable_reason::connection_refused, false},
        {"host not found", G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, unreachable_reason::name_not_resolved, false},
        {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, unreachable_reason::offline, false},
        {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, unreachable_reason::server_unreachable, false},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, unreachable_reason::other, false},
        {"i/o cancelled", G_IO_ERROR, G_IO_ERROR_CANCELLED, std::nullopt, true},
        {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, unreachable_reason::tls_problem, false},
        {"handshake failed", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, unreachable_reason::tls_problem, false},
        {"network failed", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, unreachable_reason::other, false},
        {"network cancelled", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, std::nullopt, true},
        {"policy interrupted", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
         std::nullopt, true},
        {"policy refused a type", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, std::nullopt, false},
        {"some other domain", G_FILE_ERROR, G_FILE_ERROR_NOENT, unreachable_reason::other, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<GError, error_free> error(c.domain ? g_error_new_literal(c.domain, c.code, c.name) : nullptr);
        EXPECT_EQ(shell::gtk::unreachable_reason_for(error.get()), c.expected) << c.name;
        EXPECT_EQ(shell::gtk::is_cancellation(error.get()), c.cancellation) << c.name;
    }
}

} // namespace
