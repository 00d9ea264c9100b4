#pragma once
// One running client per user and data folder, over an abstract-namespace Unix socket:
// it writes no file, needs no session bus, and its name vanishes with the process that
// holds it, so a crashed instance leaves nothing stale behind.
//
// Name (abstract, after the leading NUL byte):
//   <identifier>.<uid>.<first 16 hex digits of the SHA-256 of the data folder's path>
// where the data folder is the XDG data folder joined with the identifier, made absolute
// and canonical. Another XDG_DATA_HOME is another profile and gets its own instance.
//
// Exchange: a newcomer sends "activate\n"; the holder brings its main window forward and
// answers "ok\n". Each end refuses a peer that runs as another user.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "loop/instance_claim.hpp"

namespace shell::gtk {

class single_instance {
public:
    // How long a newcomer waits for the running instance's answer.
    static constexpr std::chrono::milliseconds answer_timeout{2000};

    explicit single_instance(std::function<void()> on_activate);
    ~single_instance();
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // Takes the name for `identifier` and listens on the thread-default main context, or,
    // when a live instance holds it, asks that one to come forward. Blocks for at most
    // answer_timeout. An empty identifier, or a socket the system refuses, means run.
    instance_outcome claim(const std::string& identifier);

    // The abstract socket name for `identifier` in this process's environment.
    static std::string socket_name(const std::string& identifier);

private:
    struct peer;
    // Binds and listens on the name; the rule's take_name step.
    name_claim take_name(GSocketAddress* address);
    static gboolean on_incoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                                gpointer self);
    static void on_read(GObject* stream, GAsyncResult* result, gpointer data);
    static void on_answered(GObject* stream, GAsyncResult* result, gpointer data);
    void welcome(GSocketConnection* connection);
    void read_more(peer* p);
    static void read_done(GObject* stream, GAsyncResult* result, std::unique_ptr<peer> p);

    std::function<void()> on_activate_;
    GSocketService* service_ = nullptr;
    GCancellable* cancellable_ = nullptr;
};

} // namespace shell::gtk
