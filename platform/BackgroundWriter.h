// Writes a file's buffers in order on a thread of its own while the caller
// fills the next one, and starts each part on its way to the disk once it is
// written, so that the flush that ends a save waits for little more than the
// last part. The caller must not use the file until Finish has returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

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
    // that capacity to fill next: the one queued before, once it is written.
    // Rethrows the failure of an earlier write; after a failure nothing more
    // is written.
    std::unique_ptr<uint8_t[]> Write(std::unique_ptr<uint8_t[]> buffer, size_t count, size_t capacity);
    // Waits until everything queued is written; rethrows the first failure.
    void Finish();

private:
    void Run();
    // With the lock held: waits until no buffer is queued or being written.
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    CFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<uint8_t[]> m_pQueued; // to be written, or being written
    size_t m_nQueued = 0;
    size_t m_nQueuedCapacity = 0;
    std::unique_ptr<uint8_t[]> m_pSpare; // written, for the caller to fill again
    size_t m_nSpareCapacity = 0;
    bool m_bBusy = false;
    bool m_bStop = false;
    uint64_t m_nSinceWriteBack = 0;
    std::exception_ptr m_error;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace corvale
