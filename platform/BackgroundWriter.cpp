#include "platform/BackgroundWriter.h"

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
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBackgroundWriter::WaitIdle(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return !m_bBusy; });
}

std::unique_ptr<uint8_t[]> CBackgroundWriter::Write(std::unique_ptr<uint8_t[]> buffer, size_t count,
                                                    size_t capacity)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitIdle(lock);
    if (m_error)
        std::rethrow_exception(m_error);
    std::unique_ptr<uint8_t[]> next = std::move(m_pSpare);
    if (!next || m_nSpareCapacity != capacity) {
        lock.unlock();
        next = std::make_unique<uint8_t[]>(capacity);
        lock.lock();
    }
    m_pQueued = std::move(buffer);
    m_nQueued = count;
    m_nQueuedCapacity = capacity;
    m_bBusy = true;
    lock.unlock();
    m_changed.notify_all();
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
        m_changed.wait(lock, [this] { return m_bBusy || m_bStop; });
        if (m_bStop)
            return;
        std::unique_ptr<uint8_t[]> buffer = std::move(m_pQueued);
        const size_t count = m_nQueued;
        const bool failed = m_error != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                m_file.Write(buffer.get(), count);
                m_nSinceWriteBack += count;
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
        m_pSpare = std::move(buffer);
        m_nSpareCapacity = m_nQueuedCapacity;
        m_bBusy = false;
        m_changed.notify_all();
    }
}

} // namespace corvale
