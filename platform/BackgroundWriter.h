// Writes a file's buffers in order on a thread of its own while the caller
// fills the next ones (a few may wait, so that a slow write or a slow fill
// does not stall the other side), and starts each part on its way to the
// disk once it is written, so that the flush that ends a save waits for
// little more than the last part. The caller must not use the file until Finish has returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/File.h"

namespace corvale {

class CBackgroundWriter {
public:
    // The file stays the caller's and must outlive the writer.
    explicit CBackgroundWriter(CFile& file);
    // Waits for the buffer being written. A failure not yet reported is
    // dropped: the caller is abandoning the file.
    ~CBackgroundWriter();
    CBackgroundWriter(const CBackgroundWriter&) = delete;
    CBackgroundWriter& operator=(const CBackgroundWriter&) = delete;

    // Queues count bytes of buffer (of capacity bytes) to be written at the
    // file's position after everything queued before, and answers a buffer of
    // that capacity to fill next: one already written, or a new one while
    // fewer than kDepth wait.
    // Rethrows the failure of an earlier write; after a failure nothing more
    // is written.
    std::unique_ptr<uint8_t[]> Write(std::unique_ptr<uint8_t[]> buffer, size_t count, size_t capacity);
    // Waits until everything queued is written; rethrows the first failure.
    void Finish();

    // Buffers that may wait to be written.
    static constexpr size_t kDepth = 2;

private:
    struct Job {
        std::unique_ptr<uint8_t[]> buffer;
        size_t count = 0;
        size_t capacity = 0;
    };

    void Run();
    // With the lock held: waits until no buffer is queued or being written.
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    CFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_queuedChanged;  // the writer waits on it
    std::condition_variable m_writtenChanged; // the caller waits on it
    std::deque<Job> m_queue;                  // to be written, oldest first
    std::vector<Job> m_spares;                // written, for the caller to fill again
    bool m_bBusy = false;                     // a job taken from the queue is being written
    bool m_bStop = false;
    uint64_t m_nSinceWriteBack = 0;
    std::exception_ptr m_error;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace corvale
