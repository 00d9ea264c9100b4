/*
 * Runs one function on a POSIX thread with a chosen stack size and hands its result back to the
 * caller, who waits meanwhile. The two threads share a single assembly_job, written by the new
 * thread and read after the join.
 */
#include "loop/assemble_on_thread.hpp"

#include <pthread.h>

#include <optional>

#include "shell/context.hpp"

namespace shell {

namespace {
struct assembly_job {
    result<context> (*assemble)();
    std::optional<result<context>> outcome;
};

void* run_assembly(void* arg) {
    auto* job = static_cast<assembly_job*>(arg);
    try {
        job->outcome.emplace(job->assemble());
    } catch (const std::bad_alloc&) {
        // An exception leaving a thread's start function would end the process, so running out of
        // memory is turned into an ordinary error.
        job->outcome.emplace(make_error(error_code::platform, "out of memory while assembling the application context"));
    }
    return nullptr;
}
} // namespace

result<context> assemble_on_thread(result<context> (*assemble)(), std::size_t stack_bytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return make_error(error_code::platform, "failed to start the context thread: attributes unavailable");
    pthread_attr_setstacksize(&attributes, stack_bytes);
    assembly_job job{assemble, std::nullopt};
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, run_assembly, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        return make_error(error_code::platform, "failed to start the context thread (error " + std::to_string(started) + ")");
    // The job lives in this stack frame, so the function must not return, or read the outcome,
    // before the thread has finished.
    pthread_join(thread, nullptr);
    return std::move(*job.outcome);
}

} // namespace shell
