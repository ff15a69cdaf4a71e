/*
 * Runs one writer thread over a deque whose first m_nDone jobs are finished and whose rest still
 * wait. Queue appends at the back, Run writes the first unfinished job and counts it done, and
 * TakeDone cuts off the finished front. One mutex guards the deque, the count and the stop flag;
 * one condition variable wakes the writer and the waiters alike.
 */
#include "engine/SwapCleaner.h"

namespace corvale {

CSwapCleaner::CSwapCleaner(CFile& file) : m_file(file), m_thread([this] { Run(); }) {}

CSwapCleaner::~CSwapCleaner()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CSwapCleaner::Queue(const CleanJob& job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(job);
    }
    m_changed.notify_all();
}

std::vector<CleanJob> CSwapCleaner::TakeDone()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // With jobs A, B, C and m_nDone 2, A and B leave and C moves to index 0, so the count restarts
    // at 0 under the same lock.
    std::vector<CleanJob> done(m_jobs.begin(), m_jobs.begin() + static_cast<std::ptrdiff_t>(m_nDone));
    m_jobs.erase(m_jobs.begin(), m_jobs.begin() + static_cast<std::ptrdiff_t>(m_nDone));
    m_nDone = 0;
    return done;
}

void CSwapCleaner::WaitFor(const CRasterTile* tile)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t last = m_jobs.size();
    // Searched from the back: once the tile's newest job is done, its older ones are too.
    for (size_t i = m_jobs.size(); i-- > 0;) {
        if (m_jobs[i].tile == tile) {
            last = i;
            break;
        }
    }
    if (last < m_jobs.size())
        m_changed.wait(lock, [this, last] { return m_nDone > last; });
}

void CSwapCleaner::WaitAll()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_nDone == m_jobs.size(); });
}

void CSwapCleaner::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStop || m_nDone < m_jobs.size(); });
        if (m_bStop)
            return;
        // A copy: the deque may grow while the bytes are written.
        const CleanJob job = m_jobs[m_nDone];
        // Unlocked, so that Queue and TakeDone need not wait for the disk.
        lock.unlock();
        bool failed = false;
        try {
            m_file.WriteAt(job.offset, job.bytes, job.count);
        } catch (...) {
            // An exception leaving the thread would end the process, so the failure travels in the
            // job.
            failed = true;
        }
        lock.lock();
        // Jobs before this one may have been taken meanwhile: it is the first not done.
        m_jobs[m_nDone].failed = failed;
        ++m_nDone;
        m_changed.notify_all();
    }
}

} // namespace corvale
