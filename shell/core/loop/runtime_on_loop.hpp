#pragma once
// runtime::on_loop: the one place where requests cross onto the event-loop thread.

#include <future>

namespace shell {

template <typename T>
result<T> runtime::on_loop(std::function<result<T>()> request) {
    // A request made on the loop thread must not wait behind itself.
    if (backend_->on_loop_thread()) return request();
    auto reply = std::make_shared<std::promise<result<T>>>();
    auto answer = reply->get_future();
    const bool posted = backend_->post([reply, request = std::move(request)]() mutable {
        reply->set_value(request());
    });
    if (!posted) return make_error(error_code::unavailable, "the event loop is not running");
    // A dropped task destroys the promise, which ends the wait with broken_promise.
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return make_error(error_code::unavailable, "the event loop closed the request without an answer");
    }
}

} // namespace shell
