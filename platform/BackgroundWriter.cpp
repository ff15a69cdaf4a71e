/*
 * Passes filled buffers from a calling thread to one writer thread through a queue guarded by
 * m_mutex. Write queues a buffer and answers a spare or new one; Run takes the oldest job, writes
 * it with the lock released and returns its buffer to the spares. A failure stays in m_error, so
 * later calls of Write and Finish rethrow it. Finish must come before destruction, because the
 * destructor leaves buffers still queued unwritten.
 */
#include "platform/BackgroundWriter.h"

#include <new>
#include <utility>

namespace corvale {

namespace {

// Written bytes between two starts of the write-back: large enough for the
// disk to take them in big requests.
constexpr uint64_t kWriteBackStep = uint64_t(8) << 20;

} // namespace

CBackgroundWriter::CBackgroundWriter(CFile& file) : m_file(file), m_thread([this] { Run(); }) {}

CBackgroundWriter::~CBackgroundWriter()
{
    {
        // Set under the mutex, or the writer could miss the change between testing its condition
        // and going to sleep.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_queuedChanged.notify_one();
    m_thread.join();
}

void CBackgroundWriter::WaitIdle(std::unique_lock<std::mutex>& lock)
{
    // An empty queue is not enough, since Run removes a job before writing it.
    m_writtenChanged.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
}

std::unique_ptr<uint8_t[]> CBackgroundWriter::Write(std::unique_ptr<uint8_t[]> buffer, size_t count,
                                                    size_t capacity)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_writtenChanged.wait(lock, [this] { return m_queue.size() < kDepth || m_error; });
    if (m_error)
        std::rethrow_exception(m_error);
    std::unique_ptr<uint8_t[]> next;
    while (!next && !m_spares.empty()) {
        if (m_spares.back().capacity == capacity)
            next = std::move(m_spares.back().buffer);
        m_spares.pop_back();
    }
    m_queue.push_back(Job{std::move(buffer), count, capacity});
    lock.unlock();
    m_queuedChanged.notify_one();
    if (!next)
        next = std::make_unique<uint8_t[]>(capacity);
    return next;
}

void CBackgroundWriter::Finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitIdle(lock);
    if (m_error)
        std::rethrow_exception(m_error);
}

void CBackgroundWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queuedChanged.wait(lock, [this] { return !m_queue.empty() || m_bStop; });
        if (m_bStop)
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_bBusy = true;
        // After a failure, jobs still pass through unwritten, so the queue drains and Finish can
        // wake to report the error.
        const bool failed = m_error != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                m_file.Write(job.buffer.get(), job.count);
                m_nSinceWriteBack += job.count;
                // With buffers of 3 MiB, the third brings the count to 9 MiB and starts the
                // write-back; the count then restarts from zero.
                if (m_nSinceWriteBack >= kWriteBackStep) {
                    m_file.StartWriteBack();
                    m_nSinceWriteBack = 0;
                }
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error)
            m_error = error;
        m_bBusy = false;
        try {
            m_spares.push_back(std::move(job));
        } catch (const std::bad_alloc&) {
            // The buffer goes; the caller allocates another.
        }
        lock.unlock();
        m_writtenChanged.notify_one();
        lock.lock();
    }
}

} // namespace corvale
