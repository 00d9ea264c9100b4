#include "gtk_single_instance.hpp"

#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
constexpr std::string_view activate_request = "activate\n";
constexpr std::string_view activate_answer = "ok\n";
// A request longer than this is not ours; the connection is dropped unread.
constexpr std::size_t longest_request = 64;
// A connected peer that says nothing is dropped after this long.
constexpr guint idle_peer_seconds = 5;
// An abstract name has the socket address's path room minus its leading NUL.
constexpr std::size_t longest_name = 107;

template <typename T>
struct unref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using owned = std::unique_ptr<T, unref<T>>;

struct error_free {
    void operator()(GError* e) const { g_error_free(e); }
};
using owned_error = std::unique_ptr<GError, error_free>;

owned<GSocketAddress> address_for(const std::string& name) {
    return owned<GSocketAddress>(g_unix_socket_address_new_with_type(name.data(), static_cast<gint>(name.size()),
                                                                     G_UNIX_SOCKET_ADDRESS_ABSTRACT));
}

owned<GSocket> new_socket() {
    return owned<GSocket>(g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr));
}

// Abstract sockets carry no file permissions; the kernel's record of the peer does.
bool peer_is_same_user(GSocket* socket) {
    owned<GCredentials> credentials(g_socket_get_credentials(socket, nullptr));
    if (!credentials) return false;
    GError* raw = nullptr;
    const uid_t uid = g_credentials_get_unix_user(credentials.get(), &raw);
    owned_error failed(raw);
    return !failed && uid == getuid();
}

gint64 remaining_us(gint64 deadline) { return std::max<gint64>(0, deadline - g_get_monotonic_time()); }

// Waits for `condition` until `deadline`; false on timeout or error.
bool wait_for(GSocket* socket, GIOCondition condition, gint64 deadline) {
    GError* raw = nullptr;
    const bool ready = g_socket_condition_timed_wait(socket, condition, remaining_us(deadline), nullptr, &raw);
    owned_error failed(raw);
    return ready;
}

// Connects before `deadline`. A refused connection is retried: the holder may have bound
// the name a moment ago and not be listening yet.
owned<GSocket> connect_before(GSocketAddress* address, gint64 deadline) {
    while (remaining_us(deadline) > 0) {
        auto socket = new_socket();
        if (!socket) return nullptr;
        g_socket_set_blocking(socket.get(), FALSE);
        GError* raw = nullptr;
        const bool connected = g_socket_connect(socket.get(), address, nullptr, &raw);
        owned_error failed(raw);
        if (connected) return socket;
        if (g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_PENDING)) {
            if (!wait_for(socket.get(), G_IO_OUT, deadline)) return nullptr;
            GError* check_raw = nullptr;
            const bool done = g_socket_check_connect_result(socket.get(), &check_raw);
            owned_error check_failed(check_raw);
            return done ? std::move(socket) : nullptr;
        }
        if (!g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return nullptr;
        g_usleep(50 * 1000);
    }
    return nullptr;
}

// Asks the holder of `address` to come forward; true once it said it did.
bool ask_holder(GSocketAddress* address) {
    const gint64 deadline =
        g_get_monotonic_time() +
        std::chrono::duration_cast<std::chrono::microseconds>(single_instance::answer_timeout).count();
    auto socket = connect_before(address, deadline);
    if (!socket || !peer_is_same_user(socket.get())) return false;

    std::string_view unsent = activate_request;
    while (!unsent.empty()) {
        if (!wait_for(socket.get(), G_IO_OUT, deadline)) return false;
        GError* raw = nullptr;
        const gssize n = g_socket_send(socket.get(), unsent.data(), unsent.size(), nullptr, &raw);
        owned_error failed(raw);
        if (n < 0 && !g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return false;
        if (n > 0) unsent.remove_prefix(static_cast<std::size_t>(n));
    }
    std::string answer;
    while (answer.size() < activate_answer.size()) {
        if (!wait_for(socket.get(), G_IO_IN, deadline)) return false;
        char buffer[16];
        GError* raw = nullptr;
        const gssize n = g_socket_receive(socket.get(), buffer, sizeof buffer, nullptr, &raw);
        owned_error failed(raw);
        if (n == 0) return false;  // closed without the answer
        if (n < 0 && !g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return false;
        if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == activate_answer;
}
} // namespace

// One accepted connection while its request is read and answered.
struct single_instance::peer {
    single_instance* owner;
    owned<GSocketConnection> connection;
    std::string received;
    char buffer[longest_request + 1];

    ~peer() {
        if (connection) g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
    }
};

single_instance::single_instance(std::function<void()> on_activate)
    : on_activate_(std::move(on_activate)), cancellable_(g_cancellable_new()) {}

single_instance::~single_instance() {
    // Pending reads end cancelled and never reach this object again.
    g_cancellable_cancel(cancellable_);
    if (service_) {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_signal_handlers_disconnect_by_data(service_, this);
        g_object_unref(service_);
    }
    g_object_unref(cancellable_);
}

std::string single_instance::socket_name(const std::string& identifier) {
    std::error_code ignored;
    auto folder = std::filesystem::absolute(std::filesystem::path(g_get_user_data_dir()) / identifier, ignored);
    folder = std::filesystem::weakly_canonical(folder, ignored);
    const std::string path = folder.string();
    char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, path.c_str(), static_cast<gssize>(path.size()));
    const std::string suffix = "." + std::to_string(getuid()) + "." + std::string(digest, 16);
    g_free(digest);
    // Identifiers are short reverse-DNS names; a very long one is cut, never the suffix.
    return identifier.substr(0, longest_name - suffix.size()) + suffix;
}

instance_outcome single_instance::claim(const std::string& identifier) {
    owned<GSocketAddress> address;
    if (!identifier.empty()) address = address_for(socket_name(identifier));
    return claim_instance(
        identifier, [&] { return take_name(address.get()); }, [&] { return ask_holder(address.get()); });
}

name_claim single_instance::take_name(GSocketAddress* address) {
    auto socket = new_socket();
    if (!address || !socket) return name_claim::unavailable;

    GError* raw = nullptr;
    // Binding is the atomic test: exactly one process holds an abstract name. A holder
    // that does not answer (stopped, hung) leaves this one running without the name.
    if (!g_socket_bind(socket.get(), address, FALSE, &raw)) {
        owned_error failed(raw);
        return g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE) ? name_claim::held_by_another
                                                                                     : name_claim::unavailable;
    }
    if (!g_socket_listen(socket.get(), &raw)) {
        owned_error failed(raw);
        return name_claim::unavailable;
    }
    service_ = g_socket_service_new();
    if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(service_), socket.get(), nullptr, &raw)) {
        owned_error failed(raw);
        g_clear_object(&service_);
        return name_claim::unavailable;
    }
    g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(service_);
    return name_claim::taken;
}

gboolean single_instance::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
    run_guarded([&] { static_cast<single_instance*>(self)->welcome(connection); });
    return TRUE;  // a peer not welcomed is closed by the service
}

void single_instance::welcome(GSocketConnection* connection) {
    auto* socket = g_socket_connection_get_socket(connection);
    if (!peer_is_same_user(socket)) return;
    g_socket_set_timeout(socket, idle_peer_seconds);
    auto* p = new peer{this, owned<GSocketConnection>(G_SOCKET_CONNECTION(g_object_ref(connection))), {}, {}};
    read_more(p);
}

void single_instance::read_more(peer* p) {
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(p->connection.get())), p->buffer,
                              longest_request + 1 - p->received.size(), G_PRIORITY_DEFAULT, cancellable_, on_read, p);
}

void single_instance::on_read(GObject* stream, GAsyncResult* result, gpointer data) {
    run_guarded([&] { read_done(stream, result, std::unique_ptr<peer>(static_cast<peer*>(data))); });
}

void single_instance::read_done(GObject* stream, GAsyncResult* result, std::unique_ptr<peer> p) {
    GError* raw = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &raw);
    owned_error failed(raw);
    // Cancelled means the owner is gone; an error, end of stream or a timeout ends the peer.
    if (n <= 0) return;
    p->received.append(p->buffer, static_cast<std::size_t>(n));
    const auto end = p->received.find('\n');
    if (end == std::string::npos) {
        if (p->received.size() > longest_request) return;
        p->owner->read_more(p.release());
        return;
    }
    if (std::string_view(p->received).substr(0, end + 1) != activate_request) return;
    p->owner->on_activate_();
    auto* out = g_io_stream_get_output_stream(G_IO_STREAM(p->connection.get()));
    auto* cancellable = p->owner->cancellable_;
    g_output_stream_write_all_async(out, activate_answer.data(), activate_answer.size(), G_PRIORITY_DEFAULT,
                                    cancellable, on_answered, p.release());
}

void single_instance::on_answered(GObject* stream, GAsyncResult* result, gpointer data) {
    std::unique_ptr<peer> p(static_cast<peer*>(data));
    GError* raw = nullptr;
    g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, &raw);
    owned_error failed(raw);
}

} // namespace shell::gtk
